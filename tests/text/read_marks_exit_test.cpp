// The read marks reach kidoku.dat when the game ends, not only during long click waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

TEST(ReadMarks, WrittenWhenTheGameEnds) {
  GameFolder game;
  game.write("0.txt", "*define\nkidokuskip\ngame\n*start\nmov %0,1\nend\n");
  std::string command = std::string("'") + TESMARK_BINARY_DIR + "/tesmark' --headless '" + game.dir.string() + "'";
  int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  ASSERT_TRUE(std::filesystem::exists(game.dir / "kidoku.dat"));
  EXPECT_GT(std::filesystem::file_size(game.dir / "kidoku.dat"), 0u);
}

}  // namespace
}  // namespace tesmark::testing
