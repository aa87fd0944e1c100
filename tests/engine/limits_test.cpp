// The memory ceilings, lowered so that they are met without allocating much, and the names that
// stay in the game folder or leave it.
#include <gtest/gtest.h>

#include "graphics/bmp.h"
#include "persist/saves.h"
#include "resources/game_files.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// Restores the process's picture limits when a test that lowered them ends.
struct LoweredPictureLimits {
  LoweredPictureLimits(uint64_t pixels, uint64_t bytes) { setPictureLimits(pixels, bytes); }
  ~LoweredPictureLimits() { setPictureLimits(MemoryLimits{}.picturePixels, MemoryLimits{}.pictureBytes); }
};

TEST(PictureMemory, AllPicturesAliveAreCountedAndReleased) {
  const uint64_t before = pictureBytesAlive();
  LoweredPictureLimits lowered(1000, before + 1000);
  std::vector<DibPicture> pictures(4);
  for (int i = 0; i < 3; ++i) pictures[i].createDib(10, 10, 24);  // 320 bytes each
  EXPECT_EQ(pictureBytesAlive(), before + 960);
  EXPECT_THROW(pictures[3].createDib(10, 10, 24), LimitExceeded);
  EXPECT_TRUE(pictures[3].empty());
  {
    DibPicture copy = pictures[0];  // a copy holds memory of its own
    EXPECT_EQ(pictureBytesAlive(), before + 1280);
  }
  pictures[1].freeDib();
  EXPECT_EQ(pictureBytesAlive(), before + 640);
  pictures[3].createDib(10, 10, 24);
  EXPECT_FALSE(pictures[3].empty());
  EXPECT_THROW(pictures[2].createDib(40, 30, 24), LimitExceeded);  // 1200 pixels, past one picture's
  pictures.clear();
  EXPECT_EQ(pictureBytesAlive(), before);
}

TEST(PictureMemory, SpritesPastTheCeilingEndInAReport) {
  const uint64_t limit = pictureBytesAlive() + (8u << 20);
  LoweredPictureLimits lowered(MemoryLimits{}.picturePixels, limit);
  GameFolder folder;
  std::string bmp(54, '\0');  // headers of a 1024 x 1024 24-bit picture, 3 MiB of pixels
  bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[19] = 4, bmp[23] = 4, bmp[26] = 1, bmp[28] = 24;
  folder.write("big.bmp", bmp, true);
  folder.write("0.txt", oneFileGame("for %1=0 to 255\nlsp %1,\"big.bmp\",0,0\nmov %2,%1\nnext"));
  // The engine takes its limits from its options; the test lowers them once it is made.
  RunResult r = runGame(folder, [&](Engine&) { setPictureLimits(MemoryLimits{}.picturePixels, limit); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, "エラー");
  EXPECT_EQ(r.errorMessage, "画像のメモリが上限（" + std::to_string(limit >> 20) + " MiB）を超えます。");
  EXPECT_LT(r.num(2), 2);  // the screen pictures and a sprite or two fit, not 256
  EXPECT_NE(r.errorReport.find(">lsp %1"), std::string::npos) << r.errorReport;
}

TEST(StringCeiling, MetExactlyAtTheLimit) {
  GameFolder folder;
  folder.write("0.txt", oneFileGame("mov $0,\"0123456789\"\n*grow\nadd $0,\"x\"\nlen %0,$0\ngoto *grow"));
  RunResult r = runGame(folder, [](Engine& e) { e.options.limits.stringBytes = 100; });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "文字変数が長すぎます（上限100バイト）。");
  EXPECT_EQ(r.num(0), 100);
}

// A file the engine cannot write is said on standard error once until it is written again, and
// in a window once a run in a message box, however many files fail how often.
TEST(WriteFailures, SaidOnceUntilWrittenAgainAndBoxedOnceAWindow) {
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    TestPlatform platform;
    EngineOptions options;
    options.window = window;
    Engine e(platform, options);
    ::testing::internal::CaptureStderr();
    for (bool written : {false, false, true, false}) noteGameFileWrite(e, "kidoku.dat", written);
    noteGameFileWrite(e, "gloval.sav", false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string said = "ファイルkidoku.datに書き込めません。フォルダが書き込み禁止か、ディスクが一杯です。";
    EXPECT_EQ(err, "tesmark: " + said + "\ntesmark: " + said +
                       "\ntesmark: ファイルgloval.savに書き込めません。フォルダが書き込み禁止か、ディスクが一杯です。\n");
    EXPECT_EQ(platform.boxes, window ? std::vector<std::string>{"書き込みエラー\n" + said} : std::vector<std::string>{});
  }
}

TEST(GameFolderNames, StayInsideOrLeave) {
  struct Case {
    const char* name;
    bool inside;
  } cases[] = {
      {"a.txt", true},         {"sub/a.txt", true},      {"sub\\..\\a.txt", true},  {"./a.txt", true},
      {"..", false},           {"../a.txt", false},      {"..\\a.txt", false},     {"sub/../../a.txt", false},
      {"/etc/passwd", false},  {"\\windows\\a", false},  {"C:\\a.txt", false},     {"c:a.txt", false},
      {"a/./../..", false},    {"\x81\x5c..", true},  // a double-byte character ending in 0x5C is no separator
  };
  for (const Case& c : cases) EXPECT_EQ(nameStaysInGameFolder(c.name), c.inside) << c.name;
}

}  // namespace
}  // namespace tesmark::testing
