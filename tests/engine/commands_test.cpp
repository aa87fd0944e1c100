// Scripts and what they leave behind: readers, control flow and the variable commands, each
// case written the way a game author would write it.
#include <gtest/gtest.h>

#include <map>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// A script and the variables it must leave behind. Variables that a row does not list are not
// compared, so a side effect matters only if the row names it. The members are filled by position:
// a row with a `define` but no strings has to write {} in between.
struct Case {
  const char* name;
  const char* body;
  std::map<int, int32_t> numbers;
  std::map<int, std::string> strings = {};
  const char* define = "";
};

// Shared by the three tables below; the prefix of each instantiation keeps their test names apart.
class ScriptCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptCases, LeavesVariables) {
  const Case& c = GetParam();
  RunResult r = runScript(c.body, c.define);
  // Ends the test on a script error, so that the engine's report is shown and not a list of wrong
  // variables.
  ASSERT_EQ(r.status, 0) << r.errorTitle << "\n" << r.errorReport;
  for (auto [n, v] : c.numbers) EXPECT_EQ(r.num(n), v) << "%" << n;
  for (auto& [n, v] : c.strings) EXPECT_EQ(r.str(n), v) << "$" << n;
}

// Numbers keep their low 32 bits: 4294967297 is 2^32 + 1 and reads as 1, while 2147483648 becomes
// INT32_MIN. In NestedChoices the label `start` has been passed, which selects the inner file
// choice; "x.bmp" is not logged, so that choice yields its second text, "b". `movl ?3[1]` fills
// the row with index 1 from its first element, so ?3[1][2] is the third value, 3.
const Case kReaderCases[] = {
    {"IndirectVariable", "mov %5,10:mov %10,7:mov %0,%%5", {{0, 7}}},
    {"SignsAndLeadingZeros", "mov %0,-0012:mov %1,+7:mov %2,-:mov %3,+", {{0, -12}, {1, 7}, {2, 0}, {3, 0}}},
    {"WrapsBeyond32Bits", "mov %0,4294967297:mov %1,2147483648", {{0, 1}, {1, INT32_MIN}}},
    {"EighteenDigitsAccepted", "mov %0,000000000000000042", {{0, 42}}},
    {"NumericAlias", "mov %0,seven:mov %seven,3", {{0, 7}, {7, 3}}, {}, "numalias seven,7\n"},
    {"StringAlias", "mov $0,greet", {}, {{0, "こんにちは"}}, "stralias greet,\"こんにちは\"\n"},
    {"LiteralFollowedByBlanks", "mov $0,\"ab\"   :mov %0,1", {{0, 1}}, {{0, "ab"}}},
    {"StringVariableCopy", "mov $3,\"x\":mov $4,$3", {}, {{4, "x"}}},
    {"FileLogChoiceFallsBack", "mov $0,(\"bg.bmp\")\"yes\"\"no\"", {}, {{0, "no"}}},
    {"LabelLogChoice", "goto *here\n*here\nmov $0,[*here]\"yes\"\"no\":mov $1,[*nowhere]\"yes\"\"no\"", {},
     {{0, "yes"}, {1, "no"}}},
    {"NestedChoices", "mov $0,[*start](\"x.bmp\")\"a\"\"b\"\"c\"", {}, {{0, "b"}}},
    {"LabelFromStringKeepsCaseButJumpsIgnoreIt",
     "goto \"*Target\"\nmov %0,1\n*target\nmov %1,2", {{0, 0}, {1, 2}}},
    {"ArrayElements", "mov ?3[1][2],9:mov %0,?3[1][2]:mov %1,?3[0][0]", {{0, 9}, {1, 0}}, {}, "dim ?3[2][4]\n"},
    {"ArrayIndexIsRowMajor", "movl ?3[1],1,2,3,4,5:mov %0,?3[1][2]", {{0, 3}}, {}, "dim ?3[2][4]\n"},
    {"MovlSetsTheLastRow", "movl ?1[2],7,8,9:mov %0,?1[2][0]:mov %1,?1[2][2]:mov %2,?1[1][2]",
     {{0, 7}, {1, 9}, {2, 0}}, {}, "dim ?1[3][2]\n"},
};
INSTANTIATE_TEST_SUITE_P(Readers, ScriptCases, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A `for` variable ends one step past its limit: counting 1 to 3 leaves 4. With the end below the
// start the body still runs once, as the test comes at `next`. A `break` goes on after the nearest
// `next`, so the outer loop still reaches `inc %3` five times. `tablegoto 2` lands on *c and falls
// through into *d, giving 3 + 4 = 7. With `intlimit 5,0,2` the counter sticks at 2 and cannot pass
// 3, so the loop runs until the `break` at 10.
const Case kControlFlowCases[] = {
    {"ForCountsUp", "for %1=1 to 3\nadd %0,%1\nnext", {{0, 6}, {1, 4}}},
    {"ForRunsOnceWhenStartIsBeyondEnd", "for %1=5 to 1\ninc %0\nnext", {{0, 1}, {1, 6}}},
    {"ForCountsDown", "for %1=3 to 1 step -1\nadd %0,%1\nnext", {{0, 6}, {1, 0}}},
    {"NestedLoops", "for %1=1 to 3:for %2=1 to 2:inc %0:next:next", {{0, 6}}},
    {"BreakContinuesAfterFirstNext",
     "for %1=1 to 5\nfor %2=1 to 5\nif %2==2 break\ninc %0\nnext\ninc %3\nnext", {{0, 5}, {3, 5}}},
    {"BreakToLabel", "for %1=1 to 5\nif %1==3 break *out\nnext\n*out\nmov %0,%1", {{0, 3}}},
    {"IfTakesJump", "mov %0,1\nif %0==1 goto *a : mov %1,2\nmov %2,1\n*a", {{1, 0}, {2, 0}}},
    {"IfSkipsWholeLine", "if %0==1 goto *a : mov %1,2\nmov %2,1\n*a", {{1, 0}, {2, 1}}},
    {"NotifNeedsAllDifferent", "mov %1,1\nnotif %0==1 & %1==1 mov %2,3\nnotif %0==1 && %1==2 mov %3,4",
     {{2, 0}, {3, 4}}},
    {"OperatorSpellings",
     "if %0=0 && 1<>2 && 1!=2 && 1<2 && 2<=2 && 3>2 && 3>=3 && -1<0 mov %1,1", {{1, 1}}},
    {"TablegotoPicksByIndex", "tablegoto 2,*a,*b,*c,*d\n*a\nmov %0,1\n*b\nmov %0,2\n*c\nadd %1,3\n*d\nadd %1,4",
     {{0, 0}, {1, 7}}},
    {"TablegotoBelowZeroPicksFirst", "tablegoto -5,*a,*b\n*b\nend\n*a\nmov %0,1", {{0, 1}}},
    {"GosubReturn", "gosub *sub:inc %0\ngoto *done\n*sub\nmov %0,10\nreturn\n*done", {{0, 11}}},
    {"JumpfAndJumpb", "jumpf\nmov %0,1\n~mov %1,1\ninc %2\nif %2<3 jumpb", {{0, 0}, {1, 1}, {2, 3}}},
    {"SkipOneIsTheNextLine", "skip 1\nmov %0,1", {{0, 1}}},
    {"SkipForward", "skip 3\nmov %0,1\nmov %1,1\nmov %2,1", {{0, 0}, {1, 0}, {2, 1}}},
    {"SkipBackRunsPreviousLine", "inc %0\nif %0<3 skip -1", {{0, 3}}},
    {"LimitBeyondTheEndKeepsTheLoopGoing", "for %5=1 to 3\ninc %0\nif %0==10 break\nnext", {{0, 10}, {5, 2}}, {},
     "intlimit 5,0,2\n"},
};
INSTANTIATE_TEST_SUITE_P(ControlFlow, ScriptCases, ::testing::ValuesIn(kControlFlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `mov` and `sub` clamp to `intlimit`, but `atoi` writes past it: 20 stays 20 under a limit of 10.
// INT32_MIN divided by -1 needs its own handling in the engine, because both the quotient and the
// remainder are undefined in C++. `len` counts two bytes for each kana, so three give 6. `rnd2`
// with its bounds reversed returns the first one. For `date` and `time` the row asks no more than
// that they run without an error.
const Case kVariableCases[] = {
    {"Mov5", "mov5 %10,1,2,3,4,5", {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5}}},
    {"Mov10", "mov10 %0,1,2,3,4,5,6,7,8,9,10", {{0, 1}, {9, 10}}},
    {"LimitsClampOnWrite", "mov %5,20:mov %0,%5:sub %5,30:mov %1,%5:atoi %5,\"20\":mov %2,%5",
     {{0, 10}, {1, 0}, {2, 20}}, {}, "intlimit 5,0,10\n"},
    {"DivTruncatesTowardZero", "mov %0,-7:div %0,2:mov %1,-7:mod %1,2", {{0, -3}, {1, -1}}},
    {"DivOfMinByMinusOneWraps", "mov %0,-2147483648:div %0,-1:mov %1,-2147483648:mod %1,-1",
     {{0, INT32_MIN}, {1, 0}}},
    {"ArithmeticWraps", "mov %0,2147483647:inc %0:mov %1,65536:mul %1,65536", {{0, INT32_MIN}, {1, 0}}},
    {"Rnd2WithEqualBounds", "rnd2 %0,5,5:rnd2 %1,9,3:rnd %2,0", {{0, 5}, {1, 9}, {2, 0}}},
    {"Strings",
     "mid $0,\"abcdef\",2,3:itoa $1,-42:atoi %0,\"  -17xyz\":len %1,\"あいう\":add $2,\"ab\":add $2,$2",
     {{0, -17}, {1, 6}}, {{0, "cde"}, {1, "-42"}, {2, "abab"}}},
    {"MidStaysInsideTheText", "mid $0,\"abc\",2,50:mid $1,\"abc\",-3,2:mid $2,\"abc\",9,1", {},
     {{0, "c"}, {1, "ab"}, {2, ""}}},
    {"Cmp", "cmp %0,\"abc\",\"abd\":cmp %1,\"abc\",\"abc\":cmp %2,\"b\",\"abc\":cmp %3,\"あ\",\"a\"",
     {{0, -1}, {1, 0}, {2, 1}, {3, 1}}},
    {"GetversionAndDate", "getversion %0:date %1,%2,%3:time %4,%5,%6", {{0, 199}}},
    {"DefineOnlyWordsWorkInDefine", "mov %0,?1[0]", {{0, 0}}, {}, "dim ?1[0]\nnoloaderror\nautomode\nmode_ext\n"},
};
INSTANTIATE_TEST_SUITE_P(Variables, ScriptCases, ::testing::ValuesIn(kVariableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomNumbers, FollowTheCLibraryGenerator) {
  RunResult r = runScript("rnd %0,32768:rnd %1,32768");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // The generator is seeded with the clock at the start of the cycle (0 under the test clock).
  uint32_t state = 0;
  // The state wraps at 32 bits and bits 16 to 30 are the result. From 0 the first state is
  // 2531011, which gives 38; the next result is 7719. A range of 32768 covers all 15 bits, so
  // `rnd` must return these values unchanged, and the order of the two calls matters.
  auto next = [&] {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
  };
  EXPECT_EQ(r.num(0), next());
  EXPECT_EQ(r.num(1), next());
}

}  // namespace
}  // namespace tesmark::testing
