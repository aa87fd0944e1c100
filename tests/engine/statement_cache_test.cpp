// The statement cache: statements and literal jumps run from what was found the first time
// behave exactly as when read afresh, wherever they are entered, and a reloaded script is read
// again.
#include <gtest/gtest.h>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// Statements run once from the start of their line and then entered in the middle of it (the
// return of a gosub, a jumpf past a '~') and from the start again (skip back).
TEST(StatementCache, StatementsEnteredMidLineAndAgainAfterSkip) {
  RunResult r = runScript(
      "mov %9,0\n"
      "add %9,1\n"
      "gosub *sub : add %1,%9 : add %2,1\n"
      "if %9<3 skip -2\n"
      "jumpf : add %4,100 ~ add %4,1 : add %5,%4\n"
      "if %4<3 jumpb\n"
      "goto *done\n"
      "*sub\n"
      "add %3,1\n"
      "return\n"
      "*done\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(9), 3);
  EXPECT_EQ(r.num(1), 1 + 2 + 3);
  EXPECT_EQ(r.num(2), 3);
  EXPECT_EQ(r.num(3), 3);
  // jumpf skips "add %4,100"; jumpb comes back behind the '~' twice.
  EXPECT_EQ(r.num(4), 3);
  EXPECT_EQ(r.num(5), 1 + 2 + 3);
}

TEST(StatementCache, LabelDefinedTwiceIsRefusedAtTheScan) {
  RunResult r = runScript("goto *twice\n*twice\nmov %0,1\n*Twice\nmov %0,2\n");
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, "エラー");
  EXPECT_EQ(r.errorMessage, "ラベル*twiceの多重定義です。");
}

// The first run leaves 1.txt empty and reloads: the statement that was cached at a position now
// holding another command runs the new one, and the jump goes to where its label now is.
TEST(StatementCache, DefineresetReadsEveryStatementAgain) {
  GameFolder game;
  game.write("0.txt", "*define\ngame\n*start\nif lchk *once goto *secd\n*once\ngoto *first\n");
  game.write("1.txt", "*first\nmov %1,1\nfilecreate \"1.txt\"\ndefinereset\n");
  // After the reload "dec %2" starts where "mov %1,1" did.
  game.write("2.txt", "*secd\ndec %2\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.platform->now, 2 * 505u);
  EXPECT_EQ(r.num(1), 0);
  EXPECT_EQ(r.num(2), -1);
}

// The same statement fails on its first run and on a later, cached one: the same report.
TEST(StatementCache, ErrorOnACachedStatementReportsTheSameTextAndLine) {
  const auto run = [](int first) {
    return runScript("mov %1," + std::to_string(first) + "\n*loop\ninc %1\nmov %0,%%1\ngoto *loop\n");
  };
  RunResult fresh = run(4095), cached = run(4093);
  ASSERT_EQ(fresh.status, 1);
  ASSERT_EQ(cached.status, 1);
  EXPECT_EQ(fresh.errorMessage, "数字変数の番号4096は0から4095の範囲にありません。");
  EXPECT_EQ(cached.errorTitle, fresh.errorTitle);
  EXPECT_EQ(cached.errorReport, fresh.errorReport);
}

// readNumber's quick forms and the general ones around them give the same values.
TEST(StatementCache, NumbersInEveryForm) {
  struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"7", 7},           {"007", 7},        {"123456789", 123456789}, {"1234567890", 1234567890},
      {"4294967295", -1}, {"+12", 12},       {"-12", -12},             {"%3", 30},
      {"% 3", 30},        {"%%4", 30},       {"%3 ", 30},              {"%4095", 0},
  };
  for (auto& c : cases) {
    RunResult r = runScript(std::string("mov %3,30\nmov %4,3\nmov %0,") + c.text + "\n");
    ASSERT_EQ(r.status, 0) << c.text << r.errorReport;
    EXPECT_EQ(r.num(0), c.value) << c.text;
  }
  RunResult out = runScript("mov %0,%4096\n");
  EXPECT_EQ(out.errorMessage, "数字変数の番号4096は0から4095の範囲にありません。");
}

}  // namespace
}  // namespace tesmark::testing
