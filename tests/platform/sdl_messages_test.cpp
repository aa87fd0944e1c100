// The SDL backend's message queue, timers and waits, and how SDL events become messages, on
// SDL's dummy video driver (no display needed; events are pushed into SDL's queue).
#if TESMARK_HAVE_SDL

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace tesmark::platform {
namespace {

// Gives each test its own platform. The driver hint has to be set before the platform is created,
// and is reset only once the platform is gone, so neither queued messages nor the hint reach the
// next test.
class SdlMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    platform_ = createSdlPlatform();
  }
  void TearDown() override {
    platform_.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }

  std::vector<Message> takeAll() {
    // A deadline of the present moment makes this a poll: it does not block when nothing is
    // pending.
    platform_->clock().waitMessage(platform_->clock().ticks());  // moves what SDL has into the queue
    std::vector<Message> out;
    for (Message m; platform_->input().peekMessage(m, true);) out.push_back(m);
    return out;
  }

  std::unique_ptr<Platform> platform_;
};

// Compares only the identifier and wParam; a wrong position or lParam passes unnoticed, so cases
// that care combine it with At or Field.
MATCHER_P2(Is, id, wParam, "") { return arg.id == id && arg.wParam == wParam; }
MATCHER_P3(At, id, x, y, "") { return arg.id == id && arg.x == x && arg.y == y; }

TEST_F(SdlMessagesTest, QueueKeepsOrderAndDiscardsByIdentifier) {
  // Fields not named in the initialiser are zero, hence the wParam of 0 expected below.
  for (uint32_t id : {kMsgLButtonUp, kMsgChar, kMsgTimer, kMsgLButtonUp}) {
    platform_->input().postMessage({.id = id});
  }
  Message m;
  // Peeking with false leaves the message queued, so the first button-up is still there for the
  // discard, which must remove both of them.
  ASSERT_TRUE(platform_->input().peekMessage(m, false));
  EXPECT_EQ(m.id, kMsgLButtonUp);
  platform_->input().discardMessages({kMsgLButtonUp, kMsgCommand});
  EXPECT_THAT(takeAll(), ::testing::ElementsAre(Is(kMsgChar, 0), Is(kMsgTimer, 0)));
  EXPECT_FALSE(platform_->input().peekMessage(m, false));
}

TEST_F(SdlMessagesTest, WaitReturnsForAMessageOrAtTheDeadline) {
  platform_->input().postMessage({.id = kMsgUser});
  uint32_t start = platform_->clock().ticks();
  platform_->clock().waitMessage(start + 60000);
  // The bound is half the 60 s deadline: generous to a slow machine, yet missed if the wait runs
  // its full length. The unsigned subtraction stays right even when the tick counter wraps in
  // between.
  EXPECT_LT(platform_->clock().ticks() - start, 30000u) << "a queued message ends the wait at once";
  takeAll();

  start = platform_->clock().ticks();
  platform_->clock().waitMessage(start + 80);
  EXPECT_GE(platform_->clock().ticks() - start, 80u);
  Message m;
  EXPECT_FALSE(platform_->input().peekMessage(m, false));

  // A deadline already passed, also across the clock's wrap, returns at once.
  start = platform_->clock().ticks();
  platform_->clock().waitMessage(start - 5);
  platform_->clock().waitMessage(start + 0x80000000u);
  EXPECT_LT(platform_->clock().ticks() - start, 30000u);
}

TEST_F(SdlMessagesTest, TimersPostWithoutPilingUpAndStop) {
  platform_->input().setTimer(1, 30);
  // Falls due only after 100 s, so it must add nothing to the lists below.
  platform_->input().setTimer(2, 100000);
  // Ends with the first timer message, about 30 ms in; the 10 s are only the upper limit.
  platform_->clock().waitMessage(platform_->clock().ticks() + 10000);  // a lost tick fails, not hangs
  EXPECT_THAT(takeAll(), ::testing::ElementsAre(Is(kMsgTimer, 1)));

  // Ten periods without taking messages leave one timer message, not ten.
  platform_->clock().sleep(300);
  EXPECT_THAT(takeAll(), ::testing::ElementsAre(Is(kMsgTimer, 1)));

  // A period of 0 stops the timer. The 100 ms wait covers three of its former 30 ms periods, so a
  // timer still running would show.
  platform_->input().setTimer(1, 0);
  platform_->clock().waitMessage(platform_->clock().ticks() + 100);
  EXPECT_THAT(takeAll(), ::testing::IsEmpty());
}

// These builders fill in an event as SDL would deliver it. The rest is zeroed, since SDL_Event is
// a union whose unset bytes would otherwise be arbitrary.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.button.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
// A flipped wheel differs only in its direction field; the notches keep their sign, and the
// platform has to negate them.
SDL_Event wheel(int notches, bool flipped = false) {
  SDL_Event e{};
  e.wheel.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.preciseY = static_cast<float>(notches);
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}
// The modifiers travel in the event itself; pushing an event does not change SDL's own keyboard
// state.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}
// The text is copied into a fixed array inside the event and cut off if too long, so keep the
// strings short.
SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.text.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}
SDL_Event windowEvent(Uint8 which) {
  SDL_Event e{};
  e.window.type = SDL_WINDOWEVENT;
  e.window.event = which;
  return e;
}

TEST_F(SdlMessagesTest, EventsBecomeWindowMessages) {
  using ::testing::AllOf;
  using ::testing::ElementsAre;
  using ::testing::IsEmpty;
  // Bit 29 of a key message's lParam is set while Alt is held, as in Windows.
  constexpr int64_t kAlt = int64_t{1} << 29;
  struct Case {
    const char* name;
    // All of a case's events are pushed before any message is taken, which is what gives moves and
    // exposes the chance to merge.
    std::vector<SDL_Event> events;
    ::testing::Matcher<std::vector<Message>> expected;
  };
  // The cases run in order on one platform, so each should release the modifiers it presses. A
  // wheel notch counts 120: two notches towards the player give -240, and one flipped notch gives
  // -120, placed at the last move, (50, 60). Letters give key messages only, because their
  // characters come from text events; Enter and Esc supply their own. In the text case あ becomes
  // 0x82 0xA0 and ① becomes 0x87 0x40, one message a byte. The middle button and Caps Lock give
  // nothing.
  const Case cases[] = {
      {"moves coalesce", {motion(1, 2), motion(3, 4), motion(30, 40)},
       ElementsAre(At(kMsgMouseMove, 30, 40))},
      {"left and right buttons",
       {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6),
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8),
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 9, 10),
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 11, 12),
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1)},
       ElementsAre(At(kMsgLButtonDown, 5, 6), At(kMsgLButtonUp, 7, 8),
                   At(kMsgRButtonDown, 9, 10), At(kMsgRButtonUp, 11, 12))},
      {"a move between clicks stays between them",
       {mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8), motion(20, 21), motion(22, 23),
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 22, 23)},
       ElementsAre(At(kMsgLButtonUp, 7, 8), At(kMsgMouseMove, 22, 23),
                   At(kMsgLButtonDown, 22, 23))},
      {"wheel notches, away from the player positive, at the pointer",
       {motion(50, 60), wheel(1), wheel(-2), wheel(1, true)},
       ElementsAre(At(kMsgMouseMove, 50, 60), Is(kMsgMouseWheel, 120), Is(kMsgMouseWheel, -240),
                   AllOf(Is(kMsgMouseWheel, -120), At(kMsgMouseWheel, 50, 60)))},
      {"Enter and Esc type their characters",
       {key(SDL_KEYDOWN, SDLK_RETURN), key(SDL_KEYUP, SDLK_RETURN), key(SDL_KEYDOWN, SDLK_ESCAPE),
        key(SDL_KEYDOWN, SDLK_KP_ENTER)},
       ElementsAre(Is(kMsgKeyDown, 0x0D), Is(kMsgChar, 0x0D), Is(kMsgKeyUp, 0x0D),
                   Is(kMsgKeyDown, 0x1B), Is(kMsgChar, 0x1B), Is(kMsgKeyDown, 0x0D),
                   Is(kMsgChar, 0x0D))},
      {"Alt+Enter is a key for the accelerator, not a character",
       {key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT),
        key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT), key(SDL_KEYUP, SDLK_LALT)},
       ElementsAre(Is(kMsgKeyDown, 0x12),
                   AllOf(Is(kMsgKeyDown, 0x0D),
                         ::testing::Field(&Message::lParam, ::testing::Ge(kAlt))),
                   Is(kMsgSysKeyUp, 0x0D), Is(kMsgSysKeyUp, 0x12))},
      {"letters and keys without a name",
       {key(SDL_KEYDOWN, SDLK_n), key(SDL_KEYUP, SDLK_n), key(SDL_KEYDOWN, SDLK_CAPSLOCK)},
       ElementsAre(Is(kMsgKeyDown, 'N'), Is(kMsgKeyUp, 'N'))},
      {"text arrives as Shift-JIS bytes, lead byte first",
       {text("n"), text("あ①"), text(" ")},
       ElementsAre(Is(kMsgChar, 'n'), Is(kMsgChar, 0x82), Is(kMsgChar, 0xA0), Is(kMsgChar, 0x87),
                   Is(kMsgChar, 0x40), Is(kMsgChar, 0x20))},
      {"the close button", {windowEvent(SDL_WINDOWEVENT_CLOSE)}, ElementsAre(Is(kMsgClose, 0))},
      {"exposes ask for one paint",
       {windowEvent(SDL_WINDOWEVENT_EXPOSED), windowEvent(SDL_WINDOWEVENT_EXPOSED)},
       ElementsAre(Is(kMsgPaint, 0))},
      {"quitting SDL is not a close", {[] { SDL_Event e{}; e.type = SDL_QUIT; return e; }()},
       IsEmpty()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop copies each event because SDL_PushEvent takes a pointer to non-const. A result of 1
    // means queued; 0 would mean filtered out.
    for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    // Also empties the queue, so that the next case starts clean.
    EXPECT_THAT(takeAll(), c.expected);
  }
}

TEST_F(SdlMessagesTest, AGameControllerPlaysLikeKeysAndTheMouse) {
  // The dummy window never has the focus, without which SDL holds controller events back.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // No axes, one button for each SDL controller button and no hats. The button numbers equal the
  // SDL_GameControllerButton values, which lets `press` pass them straight through.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  takeAll();  // the controller arrives and is opened
  // The test's own handle, needed to set the virtual buttons.
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr);
  if (!SDL_IsGameController(index)) GTEST_SKIP() << "SDL gives the virtual joystick no controller mapping";
  auto press = [&](SDL_GameControllerButton button, bool down) {
    // Setting a button only stores its state; the update calls turn it into events. Without an
    // update after each change, a press and its release would cancel out unseen.
    SDL_JoystickSetVirtualButton(stick, button, down ? 1 : 0);
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
  };
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 40;
  move.motion.y = 30;
  // Puts the pointer at (40, 30), where the right click made by button B is expected.
  SDL_PushEvent(&move);
  press(SDL_CONTROLLER_BUTTON_A, true);
  press(SDL_CONTROLLER_BUTTON_A, false);
  press(SDL_CONTROLLER_BUTTON_B, true);
  press(SDL_CONTROLLER_BUTTON_B, false);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  using ::testing::ElementsAre;
  // Taken only after all the presses, so this checks the order across the whole series: A acts as
  // Enter with its character, B as the right button, the pad as an arrow key and the right
  // shoulder as Ctrl, still held here.
  EXPECT_THAT(takeAll(), ElementsAre(At(kMsgMouseMove, 40, 30), Is(kMsgKeyDown, kVkReturn), Is(kMsgChar, 0x0D),
                                     Is(kMsgKeyUp, kVkReturn), At(kMsgRButtonDown, 40, 30), At(kMsgRButtonUp, 40, 30),
                                     Is(kMsgKeyDown, kVkDown), Is(kMsgKeyUp, kVkDown), Is(kMsgKeyDown, kVkControl)));
  // Lets go of Ctrl and takes the resulting message before the controller goes away.
  press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  takeAll();
  // The handle is closed before the device behind it is detached.
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

}  // namespace
}  // namespace tesmark::platform

#endif  // TESMARK_HAVE_SDL
