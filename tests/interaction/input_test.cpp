// What the window procedure records of mouse and keyboard messages, and the Alt+Enter
// accelerator of the message pump.
#include <gtest/gtest.h>

#include <vector>

#include "interaction/event_pump.h"
#include "shell/window_proc.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

using platform::Message;

// Only the id is given to the initializer, so every field other than x and y keeps its default and
// a case differs from another just by id and position.
Message pointer(uint32_t id, int x, int y) {
  Message m{id};
  m.x = x;
  m.y = y;
  return m;
}

// The character code sits in the message's second field, the same slot that carries the wheel
// delta and the key code in the table below.
Message character(int c) { return Message{platform::kMsgChar, c}; }

// The defaults describe an engine on which nothing was recorded, so a case names only the fields
// it expects to differ. Designated initializers must follow the declaration order here.
struct Recorded {
  bool leftClicked = false;
  bool rightClicked = false;
  bool autoMode = false;
  bool skipMode = false;
  int32_t pointerX = 0, pointerY = 0, clickX = 0, clickY = 0;
};

// The message list must not be empty, because the test reads its last element.
struct InputCase {
  const char* name;
  bool autoMode, skipMode;  // before the messages
  std::vector<Message> messages;
  Recorded expected;
};

class InputCases : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputCases, Records) {
  const InputCase& c = GetParam();
  // Declared before the engine, the platform is destroyed after it.
  TestPlatform p;
  Engine e(p, EngineOptions{});
  e.input.autoMode = c.autoMode;
  e.input.skipMode = c.skipMode;
  // The messages go straight to the window procedure, without the pump, and share one engine, so
  // what an earlier message changed is still there for the next.
  for (const Message& m : c.messages) windowProc(e, m);
  const InputState& in = e.input;
  const Recorded& x = c.expected;
  // The id is expected even when the message is otherwise swallowed, as with a release that ends
  // auto mode.
  EXPECT_EQ(in.lastMessage, c.messages.back().id);
  EXPECT_EQ(in.leftClicked, x.leftClicked);
  EXPECT_EQ(in.rightClicked, x.rightClicked);
  EXPECT_EQ(in.autoMode, x.autoMode);
  EXPECT_EQ(in.skipMode, x.skipMode);
  EXPECT_EQ(in.pointerX, x.pointerX);
  EXPECT_EQ(in.pointerY, x.pointerY);
  EXPECT_EQ(in.clickX, x.clickX);
  EXPECT_EQ(in.clickY, x.clickY);
}

using namespace platform;

// Positions show the last message that stored one: in SecondReleaseLatches the release at (1, 2)
// only clears both modes, and the one at (3, 4) then latches the click and leaves its own
// position.
const InputCase kInputCases[] = {
    {"LeftReleaseLatches", false, false, {pointer(kMsgLButtonUp, 10, 20)}, {.leftClicked = true, .pointerX = 10, .pointerY = 20, .clickX = 10, .clickY = 20}},
    {"RightReleaseLatches", false, false, {pointer(kMsgRButtonUp, 3, 4)}, {.rightClicked = true, .pointerX = 3, .pointerY = 4, .clickX = 3, .clickY = 4}},
    {"PressStoresPositionOnly", false, false, {pointer(kMsgLButtonDown, 5, 6), pointer(kMsgRButtonDown, 7, 8)}, {.pointerX = 7, .pointerY = 8, .clickX = 7, .clickY = 8}},
    {"MoveStoresPointerOnly", false, false, {pointer(kMsgMouseMove, 9, 11)}, {.pointerX = 9, .pointerY = 11}},
    // During auto or skip mode a release ends both modes and is otherwise swallowed.
    {"ReleaseEndsAutoMode", true, false, {pointer(kMsgLButtonUp, 10, 20)}, {}},
    {"ReleaseEndsSkipMode", false, true, {pointer(kMsgRButtonUp, 10, 20)}, {}},
    {"SecondReleaseLatches", true, true, {pointer(kMsgLButtonUp, 1, 2), pointer(kMsgLButtonUp, 3, 4)}, {.leftClicked = true, .pointerX = 3, .pointerY = 4, .clickX = 3, .clickY = 4}},
    {"WheelDeltaInPointerX", false, false, {Message{kMsgMouseWheel, -240}}, {.pointerX = -240}},
    {"CharacterEndsSkipMode", false, true, {character('a')}, {.pointerX = 'a'}},
    {"UpperNOnlyEndsSkipMode", false, true, {character('N')}, {.pointerX = 'N'}},
    {"SpaceLatches", false, false, {character(' ')}, {.leftClicked = true, .pointerX = ' '}},
    {"EnterLatchesEvenInAutoMode", true, false, {character('\r')}, {.leftClicked = true, .autoMode = true, .pointerX = '\r'}},
    // Key-downs are left to the polls of the waits.
    {"KeyDownRecordsOnlyItsId", false, true, {Message{kMsgKeyDown, 0x1B}}, {.skipMode = true}},
};
INSTANTIATE_TEST_SUITE_P(WindowProc, InputCases, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The key takes two steps: the window procedure only queues a menu command, and skip mode stays
// off until the pump dispatches that command.
TEST(WindowProc, NKeyAsksForSkipModeThroughTheMenuCommand) {
  TestPlatform p;
  Engine e(p, EngineOptions{});
  windowProc(e, character('n'));
  EXPECT_FALSE(e.input.skipMode);
  // An assertion rather than an expectation, since calling front on an empty queue is undefined.
  ASSERT_EQ(p.queue.size(), 1u);
  EXPECT_EQ(p.queue.front().id, kMsgCommand);
  EXPECT_EQ(p.queue.front().wParam, kCommandSkip);
  EXPECT_TRUE(pumpOneMessage(e));
  EXPECT_TRUE(e.input.skipMode);
}

// The expected mode is the one in force when the script has ended.
struct ScreenCase {
  const char* name;
  const char* body;
  const char* events;
  bool fullScreen;
};

class ScreenCases : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCases, EndsIn) {
  const ScreenCase& c = GetParam();
  RunResult r = runScriptHeadless(c.body, c.events);
  // Status 0 means the script ran to its end, so the mode read next is the final one.
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.headless->fullScreen(), c.fullScreen);
}

// Alt held, Enter pressed and released, Alt let go, 10 ms apart from `t` on.
#define ALT_ENTER(t) t "0 keydown alt\n" t "1 keydown enter\n" t "2 keyup enter\n" t "3 keyup alt\n"

// The one-second wait keeps the game running while the events arrive. The macro pastes its
// argument before each digit: "60" gives events at 600, 601, 602 and 603 ms, and "80" gives 800 to
// 803.
const ScreenCase kScreenCases[] = {
    {"AltEnterEntersFullScreen", "wait 1000", ALT_ENTER("60"), true},
    {"AltEnterTwiceLeavesIt", "wait 1000", ALT_ENTER("60") ALT_ENTER("80"), false},
    {"EnterAloneDoesNothing", "wait 1000", "600 keydown enter\n610 keyup enter", false},
    {"ZebuCaptionKeepsTheMode", "caption \"ZEBU demo\"\nwait 1000", ALT_ENTER("60"), false},
    {"MenuFullScreen", "wait 1000", "600 menu 40002\n", true},
    {"MenuWindow", "wait 1000", "600 menu 40002\n700 menu 40003\n", false},
};
INSTANTIATE_TEST_SUITE_P(FullScreen, ScreenCases, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tesmark::testing
