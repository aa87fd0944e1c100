// The wait loop on its own, on the headless clock: when a wait's passes run, what ends it, and
// the key repeat that the lookback, buttons and selections share.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "interaction/traps.h"
#include "interaction/wait_loop.h"
#include "platform/headless/events_file.h"
#include "platform/headless/headless_platform.h"

namespace tesmark::testing {
namespace {

// An engine that has not started: the loop runs on its input record and an empty scene.
struct Bench {
  explicit Bench(const std::string& events)
      : platform(platform::parseEvents(events, "events"), 600000), engine(platform, EngineOptions{}) {}
  platform::HeadlessPlatform platform;
  Engine engine;
};

TEST(WaitLoop, HeldKeyRepeatsEvery125Ms) {
  // Nothing arrives between the key's press and its release: only the repeat's own wakes give
  // the passes that act at 225 and 350.
  Bench b("100 keydown up\n420 keyup up\n");
  KeyRepeat up(b.platform.clock().ticks());
  std::vector<uint32_t> acted;
  WaitSpec spec;
  spec.deadline = 600;
  spec.tickAnimations = false;
  spec.afterPump = [&](WaitPass& p) {
    if (up.fire(p, b.engine.platform.input().keyHeld(platform::Key::Up))) acted.push_back(p.now());
    return false;
  };
  EXPECT_EQ(runWait(b.engine, spec), WaitEnd::Deadline);
  EXPECT_EQ(acted, (std::vector<uint32_t>{100, 225, 350}));
  EXPECT_EQ(b.platform.clock().ticks(), 600u);
}

TEST(WaitLoop, HookSeesTheMessageOfItsPass) {
  Bench b("250 click 5 5\n");
  std::vector<uint32_t> seen;
  WaitSpec spec;
  spec.afterPump = [&](WaitPass& p) {
    if (p.pumped()) seen.push_back(p.message());
    return b.engine.input.leftClicked;
  };
  EXPECT_EQ(runWait(b.engine, spec), WaitEnd::Hook);
  EXPECT_EQ(b.platform.clock().ticks(), 250u);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), platform::kMsgLButtonUp);
}

struct EndCase {
  const char* name;
  const char* events;
  WaitEndsOn ends;
  WaitEnd expected;
  uint32_t at;
  uint32_t start = 0;  // the wait starts here, with what came before it taken from the queue
};

class WaitEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(WaitEnds, EndsWhenAndHowExpected) {
  const EndCase& c = GetParam();
  Bench b(c.events);
  b.platform.clock().sleep(c.start);
  for (platform::Message m; b.platform.peekMessage(m, true);) {
  }
  WaitSpec spec;
  spec.deadline = 1000;
  spec.endsOn = c.ends;
  EXPECT_EQ(runWait(b.engine, spec), c.expected);
  EXPECT_EQ(b.platform.clock().ticks(), c.at);
}

WaitEndsOn ends(bool release, bool ctrlOnMessage, bool ctrl, bool skip) {
  WaitEndsOn e;
  e.leftRelease = release;
  e.ctrlOnMessage = ctrlOnMessage;
  e.ctrl = ctrl;
  e.skipMode = skip;
  return e;
}

const EndCase kEndCases[] = {
    {"DeadlineWithoutInput", "", ends(false, false, false, false), WaitEnd::Deadline, 1000},
    {"ReleaseEnds", "300 click 5 5\n", ends(true, false, false, false), WaitEnd::Input, 300},
    {"ReleaseIgnored", "300 click 5 5\n", ends(false, false, false, false), WaitEnd::Deadline, 1000},
    // Ctrl held since before the wait: noticed at once, or only with the next message (a move).
    {"CtrlHeld", "300 keydown ctrl\n700 move 1 1\n", ends(false, false, true, false), WaitEnd::Input, 400, 400},
    {"CtrlOnMessage", "300 keydown ctrl\n700 move 1 1\n", ends(false, true, false, false), WaitEnd::Input, 700,
     400},
    {"SkipModeEnds", "300 menu 40006\n", ends(false, false, false, true), WaitEnd::Input, 300},
};

INSTANTIATE_TEST_SUITE_P(Cases, WaitEnds, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaitLoop, DueTimerTrapEndsTheWaitWithoutFiringIt) {
  Bench b("");
  Traps& t = b.engine.traps;
  t.timerTrapLabel = "*later";
  t.watchedTrap = WatchedTrap::Timer;
  t.timerTrapDeadline = 350;
  WaitSpec spec;
  spec.endsOn.trap = true;
  EXPECT_EQ(runWait(b.engine, spec), WaitEnd::Trap);
  EXPECT_EQ(b.platform.clock().ticks(), 350u);
  EXPECT_EQ(t.timerTrapLabel, "*later");  // the run loop fires it at the next statement
}

TEST(WaitLoop, LatchedClickIsADueClickTrap) {
  Bench b("300 click 5 5\n");
  b.engine.traps.clickTrapLabel = "*clicked";
  WaitSpec spec;
  spec.deadline = 1000;
  spec.endsOn.trap = true;
  EXPECT_EQ(runWait(b.engine, spec), WaitEnd::Trap);
  EXPECT_EQ(b.platform.clock().ticks(), 300u);
  EXPECT_TRUE(b.engine.input.leftClicked);
}

}  // namespace
}  // namespace tesmark::testing
