// The click and timer traps on the headless clock. Each script reaches "mov %0,1" when no trap
// jumps; the trap labels leave their own marks in %0 and %1.
#include <gtest/gtest.h>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

struct TrapCase {
  const char* name;
  const char* body;
  const char* events;
  int32_t mark0;  // %0 at the end
  int32_t mark1;  // %1 at the end
};

class TrapCases : public ::testing::TestWithParam<TrapCase> {};

TEST_P(TrapCases, EndsWith) {
  const TrapCase& c = GetParam();
  RunResult r = runScriptHeadless(c.body, c.events);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), c.mark0);
  EXPECT_EQ(r.num(1), c.mark1);
}

// *hit records the clock in %1, so a jump right after a wait shows when it happened.
#define AFTER_WAIT "wait 1000\nmov %0,1\nend\n*hit\nmov %0,2\ngettimer %1"
#define AFTER_DELAY "delay 1000\nmov %0,1\nend\n*hit\nmov %0,2\ngettimer %1"

const TrapCase kClickTraps[] = {
    {"NoClickNoJump", "trap *hit\n" AFTER_WAIT, "", 1, 0},
    // The wait runs its full time; the latched click fires at the next statement.
    {"ClickDuringWaitFiresAfterIt", "trap *hit\n" AFTER_WAIT, "700 click 5 5", 2, 1505},
    {"ClickEndingDelayFires", "trap *hit\n" AFTER_DELAY, "700 click 5 5", 2, 700},
    {"SpaceFires", "trap *hit\n" AFTER_WAIT, "700 char space", 2, 1505},
    {"ClickBeforeArmingIsDrained", "trap *hit\n" AFTER_WAIT, "505 click 5 5", 1, 0},
    {"OffDisarms", "trap *hit\ntrap off\n" AFTER_WAIT, "700 click 5 5", 1, 0},
    {"WordsIgnoreCase", "trap *hit\ntrap OFF\n" AFTER_WAIT, "700 click 5 5", 1, 0},
    {"TrapIgnoresRightClick", "trap *hit\n" AFTER_WAIT, "700 rclick 5 5", 1, 0},
    {"LrTrapFiresOnRightClick", "lr_trap *hit\n" AFTER_WAIT, "700 rclick 5 5", 2, 1505},
    {"TrapIgnoresSkipMode", "trap *hit\n" AFTER_WAIT, "700 menu 40006", 1, 0},
    {"Trap2FiresOnSkipMode", "trap2 *hit\n" AFTER_WAIT, "700 menu 40006", 2, 1505},
    {"LrTrap2FiresOnRightClick", "lr_trap2 *hit\n" AFTER_WAIT, "700 rclick 5 5", 2, 1505},
    {"LrTrap2FiresOnSkipMode", "lr_trap2 *hit\n" AFTER_WAIT, "700 char n", 2, 1505},
    // The flags follow the last trap word even when it only stops or resumes.
    {"StopResetsFlags", "lr_trap *hit\ntrap stop\ntrap resume\n" AFTER_WAIT, "700 rclick 5 5", 1, 0},
    // A click during skip mode only ends the mode.
    {"ClickDuringSkipModeOnlyEndsIt", "trap *hit\n" AFTER_WAIT, "600 menu 40006\n700 click 5 5", 1, 0},
    // A trap fires once: the second click finds it off.
    {"FiresOnce", "trap *hit\nwait 500\nmov %0,1\nend\n*hit\nadd %1,1\nwait 1000",
     "700 click 5 5\n1500 click 5 5", 0, 1},
    // Stopped, the click is remembered; resume jumps there and then.
    {"ResumeAfterClickJumps", "trap *hit\ntrap stop\nwait 1000\nmov %0,1\ntrap resume\nmov %0,3\nend\n*hit\nmov %1,5",
     "700 click 5 5", 1, 5},
    {"ResumeWithoutClickGoesOn", "trap *hit\ntrap stop\nwait 1000\nmov %0,1\ntrap resume\nmov %0,3\nend\n*hit\nmov %1,5",
     "", 3, 0},
    {"ResumedTrapWatchesAgain", "trap *hit\ntrap stop\ntrap resume\n" AFTER_WAIT, "700 click 5 5", 2, 1505},
    // A release still queued when the wait ends (its last pass took only the move) fires too.
    {"QueuedReleaseFires", "trap *hit\nwait 100\nmov %0,1\nend\n*hit\nmov %0,2\ngettimer %1", "605 click 5 5", 2,
     605},
};
INSTANTIATE_TEST_SUITE_P(Click, TrapCases, ::testing::ValuesIn(kClickTraps),
                         [](const auto& info) { return std::string(info.param.name); });

#define TIMER_LOOP "*loop\nwait 10\ngoto *loop\n*t\ngettimer %1"

const TrapCase kTimerTraps[] = {
    {"FiresAtItsTime", "timertrap *t,300\n" TIMER_LOOP, "", 0, 805},
    {"FiresAfterTheWaitThatPassesIt", "timertrap *t,300\nwait 1000\nmov %0,1\nend\n*t\ngettimer %1", "", 0, 1505},
    {"OffDisarms", "timertrap *t,300\ntimertrap off\nwait 1000\nmov %0,1\nend\n*t\ngettimer %1", "", 1, 0},
    {"ResumeAfterDeadlineJumps",
     "timertrap *t,100\ntimertrap stop\nwait 500\nmov %0,1\ntimertrap resume\nmov %0,4\nend\n*t\nmov %1,5", "", 1, 5},
    {"ResumeBeforeDeadlineGoesOn", "timertrap *t,1000\ntimertrap stop\ntimertrap resume\nmov %0,1\n" TIMER_LOOP, "",
     1, 1505},
    // Only the trap armed last with a label is watched.
    {"TimerTrapHidesClickTrap",
     "trap *c\ntimertrap *t,5000\nwait 1000\nmov %0,1\nend\n*c\nmov %0,2\nend\n*t\nmov %1,3", "700 click 5 5", 1, 0},
    {"ClickTrapHidesTimerTrap", "timertrap *t,100\ntrap *c\nwait 1000\nmov %0,1\nend\n*c\nmov %0,2\nend\n*t\nmov %1,3",
     "", 1, 0},
    {"RearmedClickTrapWatched", "trap *c\ntimertrap *t,5000\ntrap *c\nwait 1000\nmov %0,1\nend\n*c\nmov %0,2\nend\n*t\nmov %1,3",
     "700 click 5 5", 2, 0},
};
INSTANTIATE_TEST_SUITE_P(Timer, TrapCases, ::testing::ValuesIn(kTimerTraps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Traps, QueuedReleaseIsTakenWithoutDispatch) {
  RunResult r = runScriptHeadless("trap *hit\nwait 100\nend\n*hit\nmov %0,2", "605 click 5 5");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 2);
  EXPECT_FALSE(r.engine->input.leftClicked);
}

// The queued release fires the trap; the latch of an earlier click is left for later waits.
TEST(Traps, QueuedReleaseLeavesTheLatches) {
  RunResult r = runScriptHeadless("trap *hit\nwait 100\nend\n*hit\nmov %0,2", "550 click 1 1\n605 click 5 5");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 2);
  EXPECT_TRUE(r.engine->input.leftClicked);
  EXPECT_EQ(r.engine->input.clickX, 1);
}

TEST(Traps, FiringClearsTheLatches) {
  RunResult r = runScriptHeadless("lr_trap *hit\nwait 1000\nend\n*hit\nmov %0,2", "600 click 1 1\n700 rclick 1 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 2);
  EXPECT_FALSE(r.engine->input.leftClicked);
  EXPECT_FALSE(r.engine->input.rightClicked);
}

TEST(Traps, FiringWhileStoppedClearsTheLatches) {
  RunResult r = runScriptHeadless("trap *hit\ntrap stop\nwait 1000\nend\n*hit\nmov %0,2", "700 click 1 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 0);
  EXPECT_FALSE(r.engine->input.leftClicked);
  EXPECT_EQ(r.engine->traps.clickTrapState, TrapState::FiredWhileStopped);
}

}  // namespace
}  // namespace tesmark::testing
