#include <gtest/gtest.h>

#include <cstring>

#include "persist/save_state.h"
#include "support/script_runner.h"
#include "text/read_marks.h"

namespace tesmark::testing {
namespace {

TEST(RunLoop, RunsStatementsSeparatedByColonsAndLines) {
  RunResult r = runScript("mov %0,1:mov %1,2\nmov %2,3 : mov %3,4\n~ mov %4,5");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 1);
  EXPECT_EQ(r.num(1), 2);
  EXPECT_EQ(r.num(2), 3);
  EXPECT_EQ(r.num(3), 4);
  EXPECT_EQ(r.num(4), 5);
}

TEST(RunLoop, FirstStatementOfStartRunsAt505Ms) {
  RunResult r = runScript("");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.platform->now, 505u);
  EXPECT_TRUE(r.platform->shown);
}

// Records, at its own statement, where the save snapshot was taken (%300: 1 at the statement's
// start) and how many of the separators before it are marked read (%301 of %302).
void recordHooks(Engine& e) {
  const int start = e.script.position - static_cast<int>(std::strlen("recordhooks"));
  e.vars.num[300] = e.saveState->position == start;
  int p = start;
  while (p > 0 && std::strchr("\n\t :~", e.script.at(p - 1))) --p;
  e.vars.num[301] = 0;
  e.vars.num[302] = start - p;
  for (; p < start; ++p) e.vars.num[301] += isRead(e, p);
}

// The separators between statements change nothing: the hooks before the statement after them
// act as they would have on each, so the snapshot is that of the statement's start; read marks,
// when kept, note every separator too.
TEST(RunLoop, HooksAcrossTheSeparatorsBeforeAStatement) {
  for (const char* define : {"", "kidokuskip\n"}) {
    SCOPED_TRACE(define);
    GameFolder folder;
    folder.write("0.txt", oneFileGame("mov %0,1\n\n \t: ~ :\n  recordhooks\n", define));
    RunResult r = runGame(folder, [](Engine& e) { e.commands.add(CommandEntry{"recordhooks", recordHooks}); });
    ASSERT_EQ(r.status, 0) << r.errorReport;
    EXPECT_EQ(r.num(300), 1);
    EXPECT_EQ(r.num(302), 12);
    EXPECT_EQ(r.num(301), *define ? 12 : 0);
  }
}

}  // namespace
}  // namespace tesmark::testing
