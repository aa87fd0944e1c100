// The program's data files are found beside the program, in the build tree and installed.
#include "platform/data_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "resources/scratch_dir.h"

namespace tesmark::platform {
namespace {

namespace fs = std::filesystem;

TEST(DataFiles, BuildTreeBeforeInstalledPrefix) {
  scratch::ScratchDir dir;
  const fs::path bin = dir.path() / "prefix/bin";
  fs::create_directories(bin);
  EXPECT_EQ(findDataFile(bin, "fonts.conf"), std::nullopt);

  dir.write("prefix/share/tesmark/fonts.conf", std::span<const uint8_t>());
  EXPECT_EQ(findDataFile(bin, "fonts.conf"), dir.path() / "prefix/share/tesmark/fonts.conf");
  dir.write("prefix/bin/share/tesmark/fonts.conf", std::span<const uint8_t>());
  EXPECT_EQ(findDataFile(bin, "fonts.conf"), bin / "share/tesmark/fonts.conf");

  // A game maker's sound font beside the program comes before the system's.
  dir.write("prefix/share/tesmark/soundfont.sf2", std::span<const uint8_t>());
  EXPECT_EQ(findSoundFont(bin), dir.path() / "prefix/share/tesmark/soundfont.sf2");
  EXPECT_EQ(findDataFile(fs::path(), "fonts.conf"), std::nullopt);
}

TEST(DataFiles, TheTestProgramFindsTheSourceDataThroughTheBuildTree) {
  const std::optional<fs::path> conf = findDataFile("fonts.conf");
  ASSERT_TRUE(conf);
  EXPECT_TRUE(fs::equivalent(*conf, fs::path(TESMARK_SOURCE_DIR) / "data/fonts.conf"));
  const std::optional<fs::path> demo = findDataFile("demo");
  ASSERT_TRUE(demo);
  EXPECT_TRUE(fs::equivalent(*demo, fs::path(TESMARK_SOURCE_DIR) / "examples/demo"));
}

// Installed into a fresh prefix, the program plays the demo it was installed with and shows
// its own version: nothing points back into the source or build tree.
TEST(DataFiles, InstalledProgramFindsItsDemoAndFonts) {
  scratch::ScratchDir dir;
  const fs::path prefix = dir.path() / "prefix";
  const std::string install = std::string("'") + TESMARK_CMAKE_COMMAND + "' --install '" +
                              TESMARK_BINARY_DIR + "' --prefix '" + prefix.string() + "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/tesmark/fonts.conf"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/tesmark/demo/0.txt"));
  EXPECT_FALSE(fs::exists(prefix / "share/tesmark/demo/make_pictures.py"));
  // The desktop finds the program's menu entry, icon and manual pages.
  for (const char* file : {"share/applications/tesmark.desktop", "share/icons/hicolor/scalable/apps/tesmark.svg",
                           "share/man/man6/tesmark.6", "share/man/man1/tmarc.1", "share/man/man1/tesmscript.1"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  std::ifstream desktop(prefix / "share/applications/tesmark.desktop");
  const std::string entry((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
  EXPECT_NE(entry.find("\nExec=tesmark %f\n"), std::string::npos) << entry;

  // The installed demo is the one that runs: mark it so that its dump tells.
  {
    std::ofstream script(prefix / "share/tesmark/demo/0.txt", std::ios::binary | std::ios::trunc);
    script << "*define\ngame\n*start\nmov %7,1234\nend\n";
  }
  const std::string run = "cd '" + dir.path().string() + "' && '" + (prefix / "bin/tesmark").string() +
                          "' --headless --dump-state state.json 2>stderr.txt";
  const int raw = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::ifstream in(dir.path() / "state.json");
  const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(state.find("\"7\": 1234"), std::string::npos) << state;
}

}  // namespace
}  // namespace tesmark::platform
