/*
 * Tests the platform that runs without a display, on a simulated clock in milliseconds. Events
 * parsed from text are released as the clock passes their time: input goes to the message queue,
 * answers to dialogs, shots to picture files. Sleeping, waiting for a message or a dialog waiting
 * for its answer moves the clock, and reaching the run's limit throws RunStopped. A typical test
 * builds a platform from a few event lines, moves the clock, then drains the queue and compares
 * messages and time. The program tests also start real child processes, whose signals arrive as
 * messages.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/bmp_file.h"
#include "platform/headless/headless_platform.h"
#include "support/script_runner.h"

namespace tesmark::platform {
namespace {

// Options that read `events` and stop the clock at 1000 ms.
HeadlessOptions eventsOptions(const std::string& events) {
  HeadlessOptions options;
  options.eventsFile = events;
  options.untilMs = 1000;
  return options;
}

// Takes event lines directly, so no file is needed. The default limit of ten simulated minutes
// lies far beyond the events of the tests that rely on it; tests of the limit pass their own.
HeadlessPlatform makePlatform(const std::string& events, uint32_t untilMs = 600000) {
  return HeadlessPlatform(parseEvents(events, "events.txt"), untilMs);
}

// Removes and returns what is queued now, without waiting. Events at time 0 are already delivered
// here with no sleep or wait before the call.
std::vector<Message> takeAll(Platform& p) {
  std::vector<Message> out;
  Message m;
  while (p.input().peekMessage(m, true)) out.push_back(m);
  return out;
}

// Keeps the order, so comparing the result checks the sequence as well as the kinds.
std::vector<uint32_t> ids(const std::vector<Message>& messages) {
  std::vector<uint32_t> out;
  for (const Message& m : messages) out.push_back(m.id);
  return out;
}

// Read in binary so that no byte is translated. A file that cannot be opened gives an empty
// vector, so a shot that was never written shows up as a mismatch.
std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture in the engine's layout, every pixel of one colour.
struct Picture {
  Picture(int w, int h, uint8_t b, uint8_t g, uint8_t r) : width(w), height(h) {
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 6 needs 18 and takes 20.
    stride = (w * 3 + 3) & ~3;
    // Starts at zero so that the padding bytes, which the loop below never touches, have a fixed
    // value.
    bits.assign(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &bits[static_cast<size_t>(y) * stride + x * 3];
        // Blue comes first in memory, so red is written as 0, 0, 255.
        p[0] = b, p[1] = g, p[2] = r;
      }
    }
  }
  // Built from a pointer into bits, so the Picture must outlive the view.
  PixelView view() const { return {bits.data(), width, height, stride}; }
  int width, height, stride;
  std::vector<uint8_t> bits;
};

// Gives each test a folder of its own, so file names can repeat between tests without clashing.
class HeadlessFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The bytes writeBmp24 gives for `picture`, to compare a shot with.
  std::vector<uint8_t> bmpOf(const PixelView& picture) {
    // The same name is overwritten at each call. That works because the bytes are read back before
    // the next call, so a test may ask for several references.
    const std::string reference = path("reference.bmp");
    EXPECT_TRUE(writeBmp24(reference, picture));
    return fileBytes(reference);
  }
  tesmark::testing::GameFolder folder_;  // a private temporary folder, removed after the test
  // Refers into folder_, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  const std::filesystem::path& dir_ = folder_.dir;
};

// One click event yields three messages, the move first, so the game sees the pointer arrive
// before the button goes down. All three carry the click's position, and the button counts as
// released once both edges have passed.
TEST(HeadlessInput, ClicksBecomeMoveDownUpAtTheirPosition) {
  const struct {
    const char* event;
    uint32_t down, up;
  } cases[] = {{"100 click 10 20", kMsgLButtonDown, kMsgLButtonUp},
               {"100 rclick 10 20", kMsgRButtonDown, kMsgRButtonUp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    HeadlessPlatform p = makePlatform(c.event);
    // With no deadline the clock jumps straight to the only event, at 100.
    p.waitMessage(std::nullopt);
    EXPECT_EQ(p.ticks(), 100u);
    const std::vector<Message> got = takeAll(p);
    EXPECT_EQ(ids(got), (std::vector<uint32_t>{kMsgMouseMove, c.down, c.up}));
    for (const Message& m : got) {
      EXPECT_EQ(m.x, 10);
      EXPECT_EQ(m.y, 20);
    }
    int x = 0, y = 0;
    p.pointerPosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_FALSE(p.keyHeld(Key::LeftButton));
  }
}

// Each event here gives exactly one message. A wheel notch counts 120, so "wheel -2" carries -240.
TEST(HeadlessInput, EventsBecomeTheirMessages) {
  const struct {
    const char* event;
    uint32_t id;
    int64_t wParam;
  } cases[] = {
      {"0 wheel -2", kMsgMouseWheel, -240}, {"0 wheel 1", kMsgMouseWheel, 120},
      {"0 char n", kMsgChar, 'n'},           {"0 char enter", kMsgChar, 0x0D},
      {"0 char esc", kMsgChar, 0x1B},        {"0 menu 40001", kMsgCommand, 40001},
      {"0 close", kMsgClose, 0},             {"0 keydown ctrl", kMsgKeyDown, 0x11},
      {"0 keyup pagedown", kMsgKeyUp, 0x22}, {"0 move 3 4", kMsgMouseMove, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    HeadlessPlatform p = makePlatform(c.event);
    const std::vector<Message> got = takeAll(p);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, c.id);
    EXPECT_EQ(got[0].wParam, c.wParam);
  }
}

// Samples the state between the events. Nothing is read from the queue until the end, so the held
// keys and the pointer must follow the clock and not the messages the game has taken. A press or
// release moves the pointer too, but queues only its button message, as the final list shows.
TEST(HeadlessInput, HeldKeysAndButtonsFollowTheirEdges) {
  HeadlessPlatform p = makePlatform(
      "10 keydown ctrl\n20 press left 5 6\n30 keyup ctrl\n35 move 7 8\n40 release left 9 9\n");
  const struct {
    uint32_t at;
    bool ctrl, left;
    int x, y;
  } steps[] = {{5, false, false, 0, 0}, {15, true, false, 0, 0}, {25, true, true, 5, 6},
               {36, false, true, 7, 8}, {45, false, false, 9, 9}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    // sleep takes a duration, so the difference from the clock is needed to land on an absolute
    // time: from 5 to 15 it sleeps 10.
    p.sleep(s.at - p.ticks());
    EXPECT_EQ(p.keyHeld(Key::Ctrl), s.ctrl);
    EXPECT_EQ(p.keyHeld(Key::LeftButton), s.left);
    EXPECT_FALSE(p.keyHeld(Key::Alt));
    // Starts at -1 so that the first step, which expects 0,0, fails if the position is not
    // written.
    int x = -1, y = -1;
    p.pointerPosition(x, y);
    EXPECT_EQ(x, s.x);
    EXPECT_EQ(y, s.y);
  }
  EXPECT_EQ(ids(takeAll(p)), (std::vector<uint32_t>{kMsgKeyDown, kMsgLButtonDown, kMsgKeyUp,
                                                    kMsgMouseMove, kMsgLButtonUp}));
}

// The arrow keys of the button and choice waits move the pointer: the position reported
// changes and a move to it follows the messages already queued; a later event moves it again.
TEST(HeadlessInput, PointerWarpMovesThePointerAndQueuesAMove) {
  HeadlessPlatform p = makePlatform("0 char a\n50 move 1 2\n");
  p.warpPointer(300, 200);
  int x = 0, y = 0;
  p.pointerPosition(x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  const std::vector<Message> got = takeAll(p);
  ASSERT_EQ(ids(got), (std::vector<uint32_t>{kMsgChar, kMsgMouseMove}));
  EXPECT_EQ(got[1].x, 300);
  EXPECT_EQ(got[1].y, 200);
  // Passes the move at 50, which must override the warped position.
  p.sleep(60);
  p.pointerPosition(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
}

// The end of a sleep is inclusive: the event at 30 arrives with sleep(30). The two events at 20
// keep their order in the file, and a sleep of 0 must not deliver anything a second time.
TEST(HeadlessClock, SleepQueuesTheEventsItPassesInOrder) {
  HeadlessPlatform p = makePlatform("10 char a\n20 char b\n20 menu 5\n30 char c\n50 char d\n");
  p.sleep(30);
  EXPECT_EQ(p.ticks(), 30u);
  const std::vector<Message> got = takeAll(p);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].wParam, 'a');
  EXPECT_EQ(got[1].wParam, 'b');
  EXPECT_EQ(got[2].id, kMsgCommand);
  EXPECT_EQ(got[3].wParam, 'c');
  p.sleep(0);
  EXPECT_TRUE(takeAll(p).empty());
  p.sleep(20);
  EXPECT_EQ(takeAll(p).size(), 1u);
}

// Each row gives the time at which one wait must stop and what is queued by then. Event, timer
// tick and deadline compete, and the earliest wins: a period of 300 beats a deadline of 1000 and
// an event at 1500. An event exactly at the deadline is still delivered. An answer queues no
// message, so the wait passes 100 and goes on to the close at 700.
TEST(HeadlessClock, WaitJumpsToTheEarliestThingThatCanHappen) {
  const struct {
    const char* name;
    const char* events;
    int timerPeriod;  // 0: no timer
    std::optional<uint32_t> deadline;
    uint32_t clock;
    std::vector<uint32_t> messages;
  } cases[] = {
      {"next event", "500 close\n", 0, 1000, 500, {kMsgClose}},
      {"deadline before the event", "1500 close\n", 0, 1000, 1000, {}},
      {"no deadline", "1500 close\n", 0, std::nullopt, 1500, {kMsgClose}},
      {"event at the deadline", "1000 close\n", 0, 1000, 1000, {kMsgClose}},
      {"timer tick", "1500 close\n", 300, 1000, 300, {kMsgTimer}},
      {"deadline before the tick", "", 300, 200, 200, {}},
      {"an event that gives no message", "100 answer yes\n700 close\n", 0, std::nullopt, 700,
       {kMsgClose}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform p = makePlatform(c.events);
    if (c.timerPeriod) p.setTimer(1, c.timerPeriod);
    p.waitMessage(c.deadline);
    EXPECT_EQ(p.ticks(), c.clock);
    EXPECT_EQ(ids(takeAll(p)), c.messages);
  }
}

TEST(HeadlessClock, WaitReturnsAtOnceWithAMessageQueuedOrTheDeadlineReached) {
  HeadlessPlatform p = makePlatform("900 close\n");
  // A posted message has no time of its own. It is there at once, so the wait must return without
  // jumping to the event at 900.
  p.postMessage({kMsgUser});
  p.waitMessage(std::nullopt);
  EXPECT_EQ(p.ticks(), 0u);
  EXPECT_EQ(ids(takeAll(p)), std::vector<uint32_t>{kMsgUser});

  p.sleep(100);
  p.waitMessage(100);  // reached
  EXPECT_EQ(p.ticks(), 100u);
  // Deadlines are absolute clock times, not durations. One in the past returns at once and must
  // not turn the clock back.
  p.waitMessage(50);  // already behind the clock
  EXPECT_EQ(p.ticks(), 100u);
}

// The clock stops exactly on the limit, not at the later event or the end of the sleep that
// crossed it. The limit itself already ends the run: with 1000, waiting until 999 returns normally
// and waiting until 1000 throws.
TEST(HeadlessClock, ReachingTheLimitStopsTheRunWithStatus3) {
  {
    HeadlessPlatform p = makePlatform("2000 close\n", 1000);
    try {
      p.waitMessage(std::nullopt);
      FAIL() << "no stop";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.exitStatus, 3);
    }
    EXPECT_EQ(p.ticks(), 1000u);
  }
  {
    HeadlessPlatform p = makePlatform("999 char a\n", 1000);
    // Only the first 1000 of the 5000 ms pass.
    EXPECT_THROW(p.sleep(5000), RunStopped);
    EXPECT_EQ(p.ticks(), 1000u);
    EXPECT_EQ(takeAll(p).size(), 1u);  // the event before the limit still arrived
  }
  {
    HeadlessPlatform p = makePlatform("", 1000);
    p.waitMessage(999);
    EXPECT_EQ(p.ticks(), 999u);
    EXPECT_THROW(p.waitMessage(1000), RunStopped);
  }
}

// Ticks fall on multiples of the period counted from clock 0, not from the call to setTimer: set
// at 50, a period of 30 first ticks at 60, not 80. A timer has at most one unread tick in the
// queue, so a slow reader is not flooded.
TEST(HeadlessClock, TimerTicksAtPeriodBoundariesAndCoalesces) {
  HeadlessPlatform p = makePlatform("");
  p.sleep(50);
  p.setTimer(1, 100);
  p.setTimer(2, 30);
  p.sleep(1000);  // many boundaries pass with nothing read: one unread tick per timer
  std::vector<Message> got = takeAll(p);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, kMsgTimer);
  EXPECT_EQ(got[0].wParam, 2);  // its first boundary (60) came before timer 1's (100)
  EXPECT_EQ(got[1].wParam, 1);

  // A period of 0 removes the timer. The clock is at 1050, so timer 2 would otherwise tick at 1080
  // and end the wait before timer 1 does at 1100.
  p.setTimer(2, 0);
  p.waitMessage(std::nullopt);
  EXPECT_EQ(p.ticks(), 1100u);
  got = takeAll(p);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 1);

  // An unread tick is not queued again, even across a wait.
  p.waitMessage(std::nullopt);
  EXPECT_EQ(p.ticks(), 1200u);
  // Runs from 1200 to 1450, past the boundaries 1300 and 1400, while the tick of 1200 is still
  // unread.
  p.sleep(250);
  EXPECT_EQ(takeAll(p).size(), 1u);

  HeadlessPlatform stopped = makePlatform("", 5000);
  stopped.setTimer(1, 100);
  stopped.setTimer(1, 0);
  // With the timer gone nothing is left to happen, so the wait runs into the limit of 5000. A
  // surviving tick would have ended it at 100.
  EXPECT_THROW(stopped.waitMessage(std::nullopt), RunStopped);
}

// The click gives move, down and up. Discarding the up and the character leaves the others in
// their order.
TEST(HeadlessQueue, DiscardRemovesOnlyTheNamedMessages) {
  HeadlessPlatform p = makePlatform("0 click 1 2\n0 char a\n0 menu 3\n");
  p.discardMessages({kMsgLButtonUp, kMsgChar});
  EXPECT_EQ(ids(takeAll(p)),
            (std::vector<uint32_t>{kMsgMouseMove, kMsgLButtonDown, kMsgCommand}));
  Message m;
  p.postMessage({kMsgUser, 7});
  // Without removal the message stays queued, so the next call finds it again; after that one the
  // queue is empty.
  ASSERT_TRUE(p.peekMessage(m, false));
  ASSERT_TRUE(p.peekMessage(m, true));
  EXPECT_EQ(m.wParam, 7);
  EXPECT_FALSE(p.peekMessage(m, true));
}

// A shot must show the window as it was at the shot's own time. Red is presented at 10 and the
// following sleep runs to 110, so the shot at 50 sees red; blue is presented at 110 and the shot
// at 150 sees it. The shot at 0 comes before any picture and is black. The width of 5 makes the
// rows need padding.
TEST_F(HeadlessFiles, ShotsDuringASleepShowWhatWasPresentedBeforeIt) {
  HeadlessPlatform p = makePlatform("0 shot " + path("black.bmp") + "\n50 shot " +
                                    path("red.bmp") + "\n150 shot " + path("blue.bmp") + "\n");
  p.setScreenSize(5, 3);
  const Picture red(5, 3, 0, 0, 255), blue(5, 3, 255, 0, 0);
  p.sleep(10);
  p.present(red.view(), {0, 0, 5, 3});
  p.sleep(100);  // the shot at 50 falls inside
  p.present(blue.view(), {0, 0, 5, 3});
  p.sleep(100);

  const Picture black(5, 3, 0, 0, 0);
  EXPECT_EQ(fileBytes(path("black.bmp")), bmpOf(black.view()));
  EXPECT_EQ(fileBytes(path("red.bmp")), bmpOf(red.view()));
  EXPECT_EQ(fileBytes(path("blue.bmp")), bmpOf(blue.view()));
}

TEST_F(HeadlessFiles, PresentCopiesOnlyTheClippedRectangle) {
  HeadlessPlatform p = makePlatform("");
  p.setScreenSize(4, 4);
  const Picture white(6, 3, 255, 255, 255);  // wider and shorter than the window
  // The window ends the copy at column 4 and the picture, three rows high, ends it at row 3, which
  // leaves columns 2 and 3 of rows 1 and 2.
  p.present(white.view(), {2, 1, 10, 10});
  const PixelView window = p.windowPicture();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 2 && y >= 1 && y < 3;
      // One byte per pixel is enough, as white and black differ in every channel.
      EXPECT_EQ(window.row(y)[x * 3 + 1], inside ? 255 : 0) << x << "," << y;
    }
  }
  p.present(white.view(), {-5, -5, 0, 10});  // empty after clipping
  EXPECT_TRUE(p.saveWindowPicture(path("w.bmp")));
  EXPECT_EQ(fileBytes(path("w.bmp")), bmpOf(window));

  p.setScreenSize(2, 2);  // a new size starts black
  EXPECT_EQ(p.windowPicture().row(0)[0], 0);
}

TEST_F(HeadlessFiles, ShotNamesStayRelativeToTheStartingFolder) {
  {
    // The inner block closes the stream, so the text is on disk before the platform reads it.
    std::ofstream events(path("events.txt"));
    events << "# the engine moves into the game folder before the shot\n100 shot shot.bmp\n";
  }
  const std::filesystem::path startFolder = std::filesystem::current_path();
  // The events file and the shot are both named relative to this folder. The move into "game"
  // comes after the platform is created but before the shot is due at 100, so a name resolved only
  // at that time would land in the wrong folder.
  std::filesystem::current_path(dir_);
  std::unique_ptr<Platform> p = createHeadlessPlatform(eventsOptions("events.txt"));
  std::filesystem::create_directory("game");
  std::filesystem::current_path("game");
  p->clock().sleep(200);
  // The current folder belongs to the whole process: it must be restored for later tests and
  // before the fixture removes the folder it points into.
  std::filesystem::current_path(startFolder);
  EXPECT_TRUE(std::filesystem::exists(path("shot.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "game" / "shot.bmp"));
}

// The fault has to surface when the platform is created, not when the clock reaches 10. The valid
// first line shows that the number is the line's own.
TEST_F(HeadlessFiles, AMalformedEventsFileStopsTheStartNamingTheLine) {
  {
    std::ofstream events(path("events.txt"));
    events << "0 click 1 2\n10 clack 1 2\n";
  }
  try {
    createHeadlessPlatform(eventsOptions(path("events.txt")));
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), path("events.txt") + " line 2: unknown event \"clack\"");
  }
}

TEST(HeadlessWindow, RemembersCaptionFullScreenAndShowing) {
  HeadlessPlatform p = makePlatform("");
  EXPECT_FALSE(p.windowShown());
  p.showWindow();
  // Passed as UTF-8 and expected back byte for byte.
  p.setCaption("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  p.setFullScreen(true);
  EXPECT_TRUE(p.windowShown());
  EXPECT_EQ(p.caption(), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  EXPECT_TRUE(p.fullScreen());
  EXPECT_FALSE(p.openWithDesktop("http://example.org/"));  // no desktop: only recorded
  EXPECT_EQ(p.desktopRequests(), std::vector<std::string>{"http://example.org/"});
}

// A text dialog that Esc may close, with a default text and no check.
InputDialog nameDialog() {
  InputDialog d;
  d.captionUtf8 = "Input";
  d.promptUtf8 = "Name?";
  d.defaultTextUtf8 = "Hero";
  d.cancelAllowed = true;
  return d;
}

// Answers are used up in order by the boxes that ask something: "no" goes to the Yes/No box, "Taro
// Yamada" to the text dialog, "yes" to the OK/Cancel box. A box that finds none due takes its
// default and leaves the clock alone, so "cancel" is not seen until the sleep to 100.
TEST(HeadlessDialogs, BoxesTakeTheAnswersWhoseTimeHasCome) {
  HeadlessPlatform p =
      makePlatform("0 answer no\n0 answer Taro Yamada\n0 answer yes\n100 answer cancel\n");
  ::testing::internal::CaptureStderr();
  // An informing box answers at once and leaves the answers alone.
  EXPECT_EQ(p.messageBox("Note", "Saved.", MessageBoxKind::Ok, MessageBoxIcon::Information),
            Answer::Ok);
  EXPECT_EQ(p.messageBox("Quit", "Sure?", MessageBoxKind::YesNo, MessageBoxIcon::Question),
            Answer::No);
  // Boxes print their caption and text here, even the one that needs no answer.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Note\nSaved.\nQuit\nSure?\n");
  EXPECT_EQ(p.inputText(nameDialog()), "Taro Yamada");
  EXPECT_EQ(p.messageBox("t", "x", MessageBoxKind::OkCancel, MessageBoxIcon::None), Answer::Ok);
  // No answer has come yet: the defaults.
  EXPECT_EQ(p.messageBox("t", "x", MessageBoxKind::YesNo, MessageBoxIcon::None), Answer::Yes);
  EXPECT_EQ(p.inputText(nameDialog()), "Hero");
  p.sleep(100);
  EXPECT_EQ(p.inputText(nameDialog()), std::nullopt);
}

// Once an answer has been refused, the dialog no longer falls back on its default but moves the
// clock to the next one. "cancel" is ignored, "ab" is refused with a message, and "abc" ends the
// dialog at 700. Input that falls due meanwhile is swallowed.
TEST(HeadlessDialogs, ARefusedAnswerKeepsTheDialogOpenUntilTheNextAnswerComes) {
  HeadlessPlatform p = makePlatform("0 answer cancel\n0 answer ab\n300 click 5 5\n700 answer abc\n");
  InputDialog d = nameDialog();
  d.cancelAllowed = false;  // Esc does nothing
  // Refuses fewer than three characters with a reason, which is printed: "ab" fails and "abc"
  // passes.
  d.refusal = [](const std::string& text) { return text.size() < 3 ? std::string("too short") : std::string(); };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(p.inputText(d), "abc");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Input\ntoo short\n");
  EXPECT_EQ(p.ticks(), 700u);
  Message m;
  EXPECT_FALSE(p.peekMessage(m, true)) << "the click went to the dialog, not to the game";
}

TEST(HeadlessDialogs, MenuBarKeepsItsTreeAndCheckMarks) {
  HeadlessPlatform p = makePlatform("");
  auto item = [](const char* label, int id, bool checked = false) { return MenuItem{label, id, checked, {}}; };
  // The submenu and the separator share the identifier 0, so an identifier of 0 must never be
  // matched when setting a check mark.
  p.setMenuBar({{"Screen", 0, false, {item("Full screen", 10), item("", 0), item("Window", 11, true)}},
                item("Skip", 20)});
  p.checkMenuItem(10, true);
  p.checkMenuItem(11, false);
  p.checkMenuItem(0, true);   // neither a separator nor a submenu has a check mark
  p.checkMenuItem(99, true);  // no such item: nothing changes
  const std::vector<MenuItem>& bar = p.menuBar();
  ASSERT_EQ(bar.size(), 2u);
  ASSERT_EQ(bar[0].children.size(), 3u);
  EXPECT_TRUE(bar[0].children[0].checked);
  EXPECT_FALSE(bar[0].children[1].checked);
  EXPECT_FALSE(bar[0].children[2].checked);
  EXPECT_FALSE(bar[0].checked);
  EXPECT_FALSE(bar[1].checked);
}

// The same word means different things to different boxes. A Yes/No box takes "ok" as yes and
// "cancel" as no, and other text counts as agreement. In a text dialog "ok" accepts the default
// text, "cancel" gives no text, and "yes" or "no" are taken as typed.
TEST(HeadlessDialogs, AnswerWordsMapToEachKindOfBox) {
  const struct {
    const char* answer;
    Answer yesNo, okCancel;
    std::optional<std::string> text;
  } cases[] = {
      {"yes", Answer::Yes, Answer::Ok, "yes"},      {"ok", Answer::Yes, Answer::Ok, "Hero"},
      {"no", Answer::No, Answer::Cancel, "no"},     {"cancel", Answer::No, Answer::Cancel, std::nullopt},
      {"Taro", Answer::Yes, Answer::Ok, "Taro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string line = std::string("0 answer ") + c.answer + "\n";
    // Three copies, because each of the three boxes below uses up one answer.
    HeadlessPlatform p = makePlatform(line + line + line);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(p.messageBox("t", "x", MessageBoxKind::YesNo, MessageBoxIcon::None), c.yesNo);
    EXPECT_EQ(p.messageBox("t", "x", MessageBoxKind::OkCancel, MessageBoxIcon::None), c.okCancel);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.inputText(nameDialog()), c.text);
  }
}

// The signal comes in real time while the clock is simulated. The waits must hold the clock back
// for the running program, or it would race ahead before the signal arrives.
TEST(HeadlessPrograms, ASignalFromAStartedProgramEndsTheWaitWithoutMovingTheClock) {
  const struct {
    const char* command;
    uint32_t message;
  } cases[] = {{"kill -USR1 $TESMARK_PID", kMsgExecRelease},
               {"kill -USR2 $TESMARK_PID", kMsgExecQuit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    HeadlessPlatform p = makePlatform("5000 close\n");
    p.sleep(100);
    p.setTimer(1, 100);  // the engine's timer keeps ticking, but does not hide the program
    // Empties the queue so that the loop sees only what arrives after the program starts.
    takeAll(p);
    ASSERT_TRUE(p.startProcess(std::string("sleep 0.1; ") + c.command, false));
    Message m;
    for (;;) {
      // A short deadline, renewed on each round. Timer messages are skipped, and the first other
      // message must be the signal; a wait that ends with no message fails the test.
      p.waitMessage(p.ticks() + 10);
      ASSERT_TRUE(p.peekMessage(m, true)) << "the wait returned with nothing at " << p.ticks();
      if (m.id != kMsgTimer) break;
    }
    EXPECT_EQ(m.id, c.message);
    // The clock started at 100, so at most the tick at 200 may have passed.
    EXPECT_LE(p.ticks(), 200u);
  }
}

// waitRealTime lets real time pass without touching the simulated clock, so the close at 100 must
// not turn up in place of the signal.
TEST(HeadlessPrograms, RealTimeWaitsLeaveTheClockAndQueueTheSignal) {
  HeadlessPlatform p = makePlatform("100 close\n");
  // The last sleep keeps the program alive after its signal, so the loop below is still polling
  // when the message arrives.
  ASSERT_TRUE(p.startProcess("sleep 0.1; kill -USR1 $TESMARK_PID; sleep 0.1", false));
  Message m;
  while (!p.peekMessage(m, true) && p.childRunning()) p.waitRealTime(10);
  EXPECT_EQ(m.id, kMsgExecRelease);
  EXPECT_EQ(p.ticks(), 0u);
}

// An event due before the deadline needs no real waiting: the wait returns at 50 while the
// program, which runs for a second, is still going.
TEST(HeadlessPrograms, EventsBeforeTheDeadlineDoNotWaitForTheProgram) {
  HeadlessPlatform p = makePlatform("50 close\n");
  ASSERT_TRUE(p.startProcess("sleep 1", false));
  p.waitMessage(100);
  EXPECT_EQ(p.ticks(), 50u);
  EXPECT_EQ(ids(takeAll(p)), std::vector<uint32_t>{kMsgClose});
  EXPECT_TRUE(p.childRunning());  // the wait did not sit out the program
}

// With nothing else due, the wait lasts until the program ends and then jumps to the deadline; the
// program no longer running shows that it was waited for.
TEST(HeadlessPrograms, AProgramThatEndsSilentlyLetsTheClockGoOn) {
  HeadlessPlatform p = makePlatform("");
  ASSERT_TRUE(p.startProcess("sleep 0.2", false));
  p.waitMessage(1000);
  EXPECT_EQ(p.ticks(), 1000u);
  EXPECT_FALSE(p.childRunning());
}

}  // namespace
}  // namespace tesmark::platform
