/*
 * Checks two parts of the engine's state without running a script: a name log finds a name
 * whatever its case or separators, and limits clamp only the variables they were set for.
 */
#include <gtest/gtest.h>

#include "engine/variables.h"

namespace tesmark {
namespace {

TEST(NameLog, MatchesAcrossCaseAndSeparators) {
  NameLog log;
  log.add("bg/Title.bmp");
  EXPECT_TRUE(log.contains("BG\\TITLE.BMP"));
  EXPECT_TRUE(log.contains("bg/title.bmp"));
  EXPECT_FALSE(log.contains("bg/title.jpg"));
}

TEST(Variables, LimitsApplyOnlyToLimitedVariables) {
  Variables v;
  v.resetLimits();
  v.setLimits(5, 0, 10);
  v.num[5] = 20;
  v.num[6] = 20;
  // Clamps to the nearer bound: 20 becomes 10 here, and -3 becomes 0 below.
  v.applyLimits();
  EXPECT_EQ(v.num[5], 10);
  EXPECT_EQ(v.num[6], 20);
  v.num[5] = -3;
  v.applyLimits();
  EXPECT_EQ(v.num[5], 0);
  v.setLimits(5, 0, -1);  // a high of -1 removes the limits
  v.num[5] = 99;
  v.applyLimits();
  EXPECT_EQ(v.num[5], 99);
}

}  // namespace
}  // namespace tesmark
