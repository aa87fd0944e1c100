/*
 * Checks that a game's Shift-JIS file names, written in any case and with either separator, lead
 * to the real files on disk, and that such names are split without breaking two-byte characters.
 */
#include <gtest/gtest.h>

#include "resources/game_files.h"
#include "resources/scratch_dir.h"

namespace tesmark {
namespace {

using scratch::ScratchDir;

TEST(GameFiles, FindsNamesInAnyCaseAndSeparator) {
  ScratchDir game;
  game.write("Data/BG/Title.bmp", "t");
  game.write("data.txt", "d");
  game.write("Script/目次.txt", "u");  // a UTF-8 name on disk
  // The same name as the file above in Shift-JIS, so the lookup has to bridge the encodings as
  // well as the case.
  const std::string sjisName = "script\\\x96\xDA\x8E\x9F.TXT";
  const struct {
    std::string name;
    std::string expected;  // relative to the game folder; "" for not found
  } cases[] = {
      {"data\\bg\\title.bmp", "Data/BG/Title.bmp"},
      {"DATA/bg/TITLE.BMP", "Data/BG/Title.bmp"},
      {"data//bg\\.\\title.bmp", "Data/BG/Title.bmp"},
      {"Data.TXT", "data.txt"},
      {sjisName, "Script/目次.txt"},
      {"data\\bg", ""},  // a folder is not a file
      {"data\\bg\\title.bmp\\x", ""},
      {"data\\missing.bmp", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::filesystem::path> p = findGameFile(game.path(), c.name);
    if (c.expected.empty()) {
      EXPECT_FALSE(p);
    } else {
      ASSERT_TRUE(p);
      EXPECT_EQ(*p, game.path() / c.expected);
    }
  }
}

// Needs a file system that keeps a.bmp and A.bmp apart.
TEST(GameFiles, ExactSpellingWins) {
  ScratchDir game;
  game.write("a.bmp", "lower");
  game.write("A.bmp", "upper");
  EXPECT_EQ(*findGameFile(game.path(), "A.bmp"), game.path() / "A.bmp");
  EXPECT_EQ(*findGameFile(game.path(), "a.bmp"), game.path() / "a.bmp");
  // Neither file is spelt this way; "A.bmp" is chosen because A (0x41) sorts before a (0x61).
  EXPECT_EQ(*findGameFile(game.path(), "a.BMP"), game.path() / "A.bmp");  // smallest spelling
}

TEST(GameFiles, SplitsShiftJisNamesOnlyAtSeparators) {
  // 0x955C (表) ends in the byte of `\`.
  const std::vector<std::string_view> parts = splitSjisPath("a\\\x95\x5C/b\\");
  // The separator at the end adds no empty fourth part.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1], "\x95\x5C");
  EXPECT_EQ(parts[2], "b");
}

}  // namespace
}  // namespace tesmark
