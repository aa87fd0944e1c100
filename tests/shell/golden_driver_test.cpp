// The golden-game driver: it records a game's outputs, passes while they stay the same and
// names what changed when they do not.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "resources/scratch_dir.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

class GoldenDriver : public ::testing::Test {
 protected:
  Outcome drive(const std::string& options) {
    const std::string command = std::string("'") + TESMARK_BINARY_DIR + "/tesmark_golden' " + options + " '" +
                                game_.string() + "' >/dev/null 2>'" + (dir_.path() / "err").string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir_.path() / "err")};
  }
  fs::path expected(const std::string& name) const { return game_ / "expected" / name; }

  scratch::ScratchDir dir_;
  fs::path game_ = dir_.path() / "sunset";
};

// A game in UTF-8 source with a shot, a file it writes and a string variable in Japanese.
TEST_F(GoldenDriver, RecordsThenPassesThenNamesWhatChanged) {
  writeText(game_ / "game/0.txt", "*define\nkidokuskip\ngame\n*start\nmov $2,\"夕日\"\nmov %4,44\n$2@\nend\n");
  writeText(game_ / "events.txt", "1000 shot wait.bmp\n1500 click 10 10\n");
  ASSERT_EQ(drive("--record").status, 0);
  EXPECT_EQ(readFile(expected("status")), "0\n");
  EXPECT_NE(readFile(expected("state.json")).find("\"2\": \"夕日\""), std::string::npos);
  EXPECT_EQ(fs::file_size(expected("shots/wait.bmp")), 54u + 640 * 480 * 3);
  EXPECT_TRUE(fs::exists(expected("files/kidoku.dat")));
  EXPECT_FALSE(fs::exists(expected("stderr.txt")));
  EXPECT_EQ(drive("").status, 0);

  // An intended change not yet recorded: the driver fails and says where.
  writeText(game_ / "game/0.txt", "*define\nkidokuskip\ngame\n*start\nmov $2,\"夕日\"\nmov %4,45\n$2@\nend\n");
  Outcome changed = drive("");
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.err.find("state.json: differs"), std::string::npos) << changed.err;
  EXPECT_NE(changed.err.find("\"4\": 45"), std::string::npos) << changed.err;
  ASSERT_EQ(drive("--record").status, 0);
  EXPECT_EQ(drive("").status, 0);
}

TEST_F(GoldenDriver, ShotsAndOutputsThatComeAndGo) {
  writeText(game_ / "game/0.txt", "*define\ngame\n*start\n@\nend\n");
  writeText(game_ / "events.txt", "1000 shot wait.bmp\n1500 click 10 10\n");
  ASSERT_EQ(drive("--record").status, 0);

  // A pixel of the recorded shot changed: the driver counts and places the difference.
  std::string shot = readFile(expected("shots/wait.bmp"));
  shot[54 + 3 * 5] = 1;  // (5, 479): the bottom row comes first
  writeText(expected("shots/wait.bmp"), shot);
  Outcome pixel = drive("");
  EXPECT_EQ(pixel.status, 1);
  EXPECT_NE(pixel.err.find("1 pixels differ; the first at (5, 479)"), std::string::npos) << pixel.err;

  // A shot no longer taken, and a message on standard error that was not there before.
  writeText(game_ / "events.txt", "1500 click 10 10\n");
  writeText(game_ / "game/0.txt", "*define\ngame\n*start\nmesbox \"本文\",\"題名\"\n@\nend\n");
  Outcome gone = drive("");
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("shots/wait.bmp: expected, not produced"), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find("stderr.txt: produced, not expected"), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find("題名"), std::string::npos) << gone.err;
}

TEST_F(GoldenDriver, AFatalErrorIsAnOutcomeLikeAnyOther) {
  writeText(game_ / "game/0.txt", "*define\ngame\n*start\ngoto *nowhere\n");
  ASSERT_EQ(drive("--record").status, 0);
  EXPECT_EQ(readFile(expected("status")), "1\n");
  EXPECT_NE(readFile(expected("stderr.txt")).find("ラベル*nowhereは存在しません"), std::string::npos);
  EXPECT_EQ(drive("").status, 0);
  EXPECT_EQ(drive("--bogus").status, 2);
}

}  // namespace
}  // namespace tesmark
