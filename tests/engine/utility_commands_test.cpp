// Commands that reach outside the engine: INI and registry values, files, caption, shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// The [Other] section comes first with the same key, so a reader that ignored sections would
// return "wrong". Blanks around the key and the value are dropped, and so are the quotes and the
// '\r' of the last line. A missing key or a missing file gives an empty string and no error.
TEST(Getini, ReadsSectionsAndKeysIgnoringCase) {
  GameFolder game;
  game.write("Setup.INI", "; comment\n[Other]\nname=wrong\n[Game]\n Name = 物語 \nquoted=\"a b\"\r\n");
  game.write("0.txt",
             "*define\ngame\n*start\ngetini $0,\"setup.ini\",\"game\",\"NAME\"\n"
             "getini $1,\"setup.ini\",\"game\",\"quoted\"\ngetini $2,\"setup.ini\",\"game\",\"none\"\n"
             "getini $3,\"nofile.ini\",\"game\",\"name\"\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.str(0), "物語");
  EXPECT_EQ(r.str(1), "a b");
  EXPECT_EQ(r.str(2), "");
  EXPECT_EQ(r.str(3), "");
}

TEST(Getreg, ReadsThePerUserRegistryFile) {
  GameFolder home;
  home.write("registry.ini", "[Software\\Maker\\Game]\nInstallDir=C:\\ゲーム\n", true);
  // The variable must be set before the run, which finds the registry file through it.
  setenv("TESMARK_REGISTRY", (home.dir / "registry.ini").c_str(), 1);
  RunResult r = runScript("getreg $0,\"Software\\Maker\\Game\",\"installdir\"\n"
                          "getreg $1,\"Software\\Maker\\Game\",\"missing\"\ngetreg $2,\"Software\\None\",\"x\"");
  // Unset before the first assertion, because a failing ASSERT leaves the test at once and later
  // tests in this process would still see the variable.
  unsetenv("TESMARK_REGISTRY");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.str(0), "C:\\ゲーム");
  EXPECT_EQ(r.str(1), "");
  EXPECT_EQ(r.str(2), "");
}

TEST(Files, CreateRemoveAndMarkerTest) {
  GameFolder game;
  game.write("0.txt",
             "*define\nchkdbg %200\ngame\n*start\nmov %0,%200\nfilecreate \"made.txt\"\nfileremove \"OLD.txt\"\n"
             "fileremove \"never-there.txt\"\nend\n");
  game.write("old.txt", "x");
  // Only the name of the marker counts here: with this file in the game folder chkdbg gives 1,
  // without it 0.
  game.write("80604217", "anything");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 1);
  EXPECT_TRUE(std::filesystem::exists(game.dir / "made.txt"));
  EXPECT_FALSE(std::filesystem::exists(game.dir / "old.txt"));

  GameFolder noMarker;
  noMarker.write("0.txt", "*define\nchkdbg %200\ngame\n*start\nend\n");
  EXPECT_EQ(runGame(noMarker).num(200), 0);
}

// The checks read what the run's platform object noted down. The second argument of winexec does
// not show up there.
TEST(Outside, CaptionShellAndWinexecReachThePlatform) {
  RunResult r = runScript("caption \"題名\"\nshell \"https://example.invalid/\"\nwinexec \"true\",0");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.platform->caption, "題名");
  EXPECT_EQ(r.platform->opened, std::vector<std::string>{"https://example.invalid/"});
  EXPECT_EQ(r.platform->started, std::vector<std::string>{"true"});
}

TEST(Debug, CaptionFollowsTheScriptInDebugMode) {
  RunResult r = runScript("\n\nあ", "createdebugwindow\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.platform->caption, "(DebugMode) 0.txt line:7");
}

TEST(GameFiles, NamesMatchAcrossCaseSeparatorsAndUtf8Spelling) {
  GameFolder game;
  game.write("BG/Title.BMP", "x", true);
  game.write("画像/背景.bmp", "y", true);  // a UTF-8 name on disk
  // Both names are written with '\' and in another case than on disk, yet each must find its file.
  game.write("0.txt", "*define\ngame\n*start\nfileremove \"bg\\title.bmp\"\nfileremove \"画像\\背景.BMP\"\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_FALSE(std::filesystem::exists(game.dir / "BG/Title.BMP"));
  EXPECT_FALSE(std::filesystem::exists(game.dir / "画像/背景.bmp"));
}

}  // namespace
}  // namespace tesmark::testing
