// Timed waits and the script timer on the headless clock: how long each wait lasts, what ends it
// early, and what the timer commands report. The first statement of *start runs at 505 ms; the
// window's 100 ms timer ticks at 600, 700, ...
#include <gtest/gtest.h>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

struct ClockCase {
  const char* name;
  const char* body;    // leaves its result in %0
  const char* events;
  int32_t expected;
  const char* define = "";
};

class ClockCases : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockCases, Lasts) {
  const ClockCase& c = GetParam();
  RunResult r = runScriptHeadless(c.body, c.events, c.define);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), c.expected);
}

// "resettimer", the wait, "gettimer %0": how long the wait took.
constexpr const char* kTimedWait = "resettimer\nwait 1000\ngettimer %0";
constexpr const char* kTimedDelay = "resettimer\ndelay 1000\ngettimer %0";

const ClockCase kWaitCases[] = {
    {"WaitRunsItsTime", "resettimer\nwait 300\ngettimer %0", "", 300},
    {"WaitOfZeroReturnsAtOnce", "resettimer\nwait 0\ngettimer %0", "", 0},
    {"NegativeWaitTakesNoTime", "resettimer\nwait -5\ngettimer %0", "", 0},
    {"DelayRunsItsTime", "resettimer\ndelay 300\ngettimer %0", "", 300},
    {"WaitIgnoresClick", kTimedWait, "700 click 10 10", 1000},
    {"WaitIgnoresCtrl", kTimedWait, "700 keydown ctrl", 1000},
    {"WaitIgnoresSkipMode", kTimedWait, "700 menu 40006", 1000},
    {"DelayEndsOnClick", kTimedDelay, "700 click 10 10", 195},
    // Space latches a click but is a character message: only a button release ends a delay.
    {"SpaceDoesNotEndDelay", kTimedDelay, "700 char space", 1000},
    {"DelayIgnoresOtherCharacters", kTimedDelay, "700 char a", 1000},
    {"DelayIgnoresRightClick", kTimedDelay, "700 rclick 10 10", 1000},
    {"DelayEndsOnCtrl", kTimedDelay, "700 keydown ctrl", 195},
    // Ctrl is looked at only when a message comes in: the timer tick at 700, or a move at 650.
    {"HeldCtrlEndsDelayAtTimerTick", "wait 100\nresettimer\ndelay 1000\ngettimer %0", "500 keydown ctrl", 95},
    {"HeldCtrlEndsDelayAtMove", "wait 100\nresettimer\ndelay 1000\ngettimer %0", "500 keydown ctrl\n650 move 1 1",
     45},
    {"CtrlAltNeedsAlt", kTimedDelay, "700 keydown ctrl", 1000, "ctrlalt\n"},
    {"CtrlAltWithAlt", kTimedDelay, "650 keydown alt\n700 keydown ctrl", 195, "ctrlalt\n"},
    {"DelayEndsOnSkipMenu", kTimedDelay, "700 menu 40006", 195},
    {"DelayEndsOnNKey", kTimedDelay, "700 char n", 195},
    {"UpperNDoesNotSkip", kTimedDelay, "700 char N", 1000},
    // The release is still queued when the delay starts: drained, it ends nothing.
    {"EarlierClickDoesNotEndDelay", kTimedDelay, "505 click 10 10", 1000},
    {"EarlierSpaceDoesNotEndDelay", kTimedDelay, "505 char space", 1000},
    {"SkipModeEndsDelayAtOnce", "wait 300\nresettimer\ndelay 1000\ngettimer %0", "600 menu 40006", 0},
    {"WaittimerFromReset", "resettimer\nwait 100\nwaittimer 300\ngettimer %0", "", 300},
    {"WaittimerIgnoresClick", "resettimer\nwaittimer 1000\ngettimer %0", "700 click 1 1", 1000},
    {"WaittimerPastDeadlineReturns", "resettimer\nwait 500\nwaittimer 300\ngettimer %0", "", 500},
    // Before the first resettimer the timer counts from the clock's origin.
    {"GettimerBeforeReset", "gettimer %0", "", 505},
    {"WaittimerBeforeReset", "waittimer 800\ngettimer %0", "", 800},
    {"GettimerAppliesLimits", "resettimer\nwait 300\ngettimer %0", "", 100, "intlimit 0,0,100\n"},
    // No sprite is animated: nothing to wait for.
    {"SpwaitWithoutAnimation", "resettimer\nspwait 3\nspwait 999\ngettimer %0", "", 0},
};
INSTANTIATE_TEST_SUITE_P(Waits, ClockCases, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Waits, TenMinuteWaitJumpsTheClock) {
  RunResult r = runScriptHeadless("wait 600000", "", "", 700000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.headless->ticks(), 600505u);
}

TEST(Waits, ClickEndingDelayStaysLatched) {
  RunResult r = runScriptHeadless("delay 1000", "700 click 10 20");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_TRUE(r.engine->input.leftClicked);
  EXPECT_EQ(r.engine->input.clickX, 10);
  EXPECT_EQ(r.engine->input.clickY, 20);
}

TEST(Waits, IsdownFollowsTheLeftButton) {
  RunResult r = runScriptHeadless("wait 200\nisdown %0\nwait 200\nisdown %1",
                                  "600 press left 5 5\n800 release left 5 5");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 1);
  EXPECT_EQ(r.num(1), 0);
}

TEST(Waits, GetmouseposReadsThePointer) {
  RunResult r = runScriptHeadless("wait 200\ngetmousepos %0,%1\nwait 200\ngetmousepos %2,%3",
                                  "600 move 123 45\n800 click 7 8");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 123);
  EXPECT_EQ(r.num(1), 45);
  EXPECT_EQ(r.num(2), 7);
  EXPECT_EQ(r.num(3), 8);
}

struct ErrorCase {
  const char* name;
  const char* body;
  const char* title;
  const char* message;
};

class WaitErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WaitErrors, ReportsTitleAndMessage) {
  const ErrorCase& c = GetParam();
  RunResult r = runScript(c.body);
  ASSERT_EQ(r.status, 1) << "no error for: " << c.body;
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

constexpr const char* kTrapError = "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。";
constexpr const char* kTimertrapError =
    "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。";

const ErrorCase kErrors[] = {
    {"TrapUnknownWord", "trap later", "エラー", kTrapError},
    {"TrapWordWithTail", "trap offx", "エラー", kTrapError},
    {"TrapWithoutArgument", "trap", "エラー", kTrapError},
    {"TrapNumber", "lr_trap 5", "エラー", kTrapError},
    {"Trap2String", "trap2 \"*a\"", "エラー", kTrapError},
    {"LrTrap2UnknownWord", "lr_trap2 start", "エラー", kTrapError},
    {"TimertrapUnknownWord", "timertrap stopp", "エラー", kTimertrapError},
    {"TimertrapNumber", "timertrap 300", "エラー", kTimertrapError},
    {"TimertrapWithoutComma", "timertrap *a 300\n*a", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    {"GettimerString", "gettimer $0", "構文エラー", "gettimerの引数は数字変数です。"},
    {"GettimerNumber", "gettimer 5", "構文エラー", "gettimerの引数は数字変数です。"},
    {"IsdownString", "isdown $1", "構文エラー", "isdownの引数は数字変数です。"},
    {"GetmouseposFirst", "getmousepos 1,%1", "構文エラー", "getmouseposの第一引数は数字変数です。"},
    {"GetmouseposSecond", "getmousepos %0,$1", "構文エラー", "getmouseposの第ニ引数は数字変数です。"},
};
INSTANTIATE_TEST_SUITE_P(Commands, WaitErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tesmark::testing
