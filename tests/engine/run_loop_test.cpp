/*
 * Runs short scripts to their end and checks that colons, line feeds and a leading ~ let the next
 * statement run, and that an empty script finishes with the platform's clock at 505 ms.
 */
#include <gtest/gtest.h>

#include "support/script_runner.h"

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

}  // namespace
}  // namespace tesmark::testing
