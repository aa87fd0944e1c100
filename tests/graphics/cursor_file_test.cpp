// The cursor reader on .cur, .ico and .ani files made here, and the mousecursor command.
#include <gtest/gtest.h>

#include "graphics/cursor_builder.h"
#include "graphics/cursor_file.h"
#include "resources/archive_writer.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

using Bytes = std::vector<uint8_t>;

std::optional<platform::CursorImage> read(const Bytes& b) { return readCursorFile(b); }

// The BGRA bytes of pixel (x, y) as one number 0xAARRGGBB.
uint32_t at(const platform::CursorPicture& p, int x, int y) {
  // Copying the bytes B, G, R, A into a number gives 0xAARRGGBB on a little-endian machine, and
  // memcpy does it without needing an aligned address.
  uint32_t v;
  std::memcpy(&v, &p.bgra[(static_cast<size_t>(y) * p.width + x) * 4], 4);
  return v;
}

TEST(CursorFile, PicturesOfEveryDepth) {
  // The mask keeps the screen in the left column; there a black pixel is transparent and any
  // other colour would invert the screen, which shows black.
  auto kept = [](int x, int) { return x == 0; };
  // The spec makes a file with one picture; want states the colour of a pixel after the mask has
  // been applied.
  struct Case {
    const char* name;
    CursorPictureSpec spec;
    std::function<uint32_t(int, int)> want;
  };
  // In the first case the pixels carry alpha, so the mask is ignored although it is set
  // everywhere. In the second the alpha bytes are all 0: the mask decides, and what it does not
  // keep becomes opaque. The 16-bit colour 0xF80800 is stored as red 31, green 1, blue 0 and comes
  // back as 255, 8, 0, so five bits are widened to the full byte range.
  const Case cases[] = {
      {"32 bits with alpha",
       {8, 4, 32, 3, 2, [](int x, int y) { return 0x80000000u | uint32_t(x * 20) << 16 | uint32_t(y) << 8 | 5; },
        [](int, int) { return true; }, {}},
       [](int x, int y) { return 0x80000000u | uint32_t(x * 20) << 16 | uint32_t(y) << 8 | 5; }},
      {"32 bits without alpha", {8, 4, 32, 0, 0, [](int x, int) { return x == 0 ? 0u : 0x123456u; }, kept, {}},
       [](int x, int) { return x == 0 ? 0u : 0xFF123456u; }},
      {"24 bits", {5, 3, 24, 0, 0, [](int x, int y) { return x == 0 ? (y == 1 ? 0xFFFFFFu : 0u) : uint32_t(x * 40 + y); }, kept, {}},
       [](int x, int y) { return x == 0 ? (y == 1 ? 0xFF000000u : 0u) : 0xFF000000u | uint32_t(x * 40 + y); }},
      {"16 bits", {4, 2, 16, 0, 0, [](int x, int) { return x == 0 ? 0u : 0xF80800u; }, kept, {}},
       [](int x, int) { return x == 0 ? 0u : 0xFFFF0800u; }},
      {"8 bits", {9, 3, 8, 0, 0, [](int x, int y) { return uint32_t((x + y) % 3); }, kept, {0x000000, 0xFF0000, 0x00FF00}},
       [](int x, int y) {
         const uint32_t colours[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u};
         // At (0, 0) the index is 0, black, so the pixel is transparent; at (0, 1) it is 1, red,
         // which would invert and is shown as opaque black.
         if (x == 0) return (x + y) % 3 == 0 ? 0u : 0xFF000000u;
         return colours[(x + y) % 3];
       }},
      {"4 bits", {7, 2, 4, 0, 0, [](int x, int) { return uint32_t(x % 2); }, kept, {0x000000, 0x0000FF}},
       [](int x, int) { return x == 0 ? 0u : x % 2 ? 0xFF0000FFu : 0xFF000000u; }},
      {"1 bit", {10, 3, 1, 0, 0, [](int x, int y) { return uint32_t((x + y) % 2); }, kept, {0x000000, 0xFFFFFF}},
       [](int x, int y) { return x == 0 ? ((x + y) % 2 ? 0xFF000000u : 0u) : (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = read(cursorFile({c.spec}));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pictures.size(), 1u);
    ASSERT_EQ(image->steps.size(), 1u);
    const platform::CursorPicture& p = image->pictures[0];
    EXPECT_EQ((std::array{p.width, p.height, p.hotX, p.hotY}), (std::array{c.spec.width, c.spec.height, c.spec.hotX, c.spec.hotY}));
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) ASSERT_EQ(at(p, x, y), c.want(x, y)) << "at " << x << "," << y;
  }
}

TEST(CursorFile, TakesThe32PixelPictureElseTheLargest) {
  auto spec = [](int size, int bits) {
    CursorPictureSpec s;
    s.width = s.height = size;
    s.bits = bits;
    // Two entries are enough because the default pixel function uses index 0 only.
    s.palette.assign(bits <= 8 ? 2 : 0, 0);
    return s;
  };
  auto chosen = [&](const std::vector<CursorPictureSpec>& specs) {
    const auto image = read(cursorFile(specs));
    // The width tells which picture was taken, as the sizes in a list differ; -1 stands for a
    // refused file.
    return image ? std::array{image->pictures[0].width, 0} : std::array{-1, 0};
  };
  // 32 wins over a picture that is both larger and deeper.
  EXPECT_EQ(chosen({spec(16, 8), spec(32, 4), spec(48, 32)})[0], 32);
  // Without a 32-pixel picture the size decides, not the depth: 48 at 1 bit beats 24 at 32 bits.
  // It stands in the middle of the list, so taking the first or the last would fail.
  EXPECT_EQ(chosen({spec(16, 8), spec(48, 1), spec(24, 32)})[0], 48);
  // An icon file reads too, with the hot spot in the corner.
  const auto icon = read(cursorFile({spec(16, 4)}, 1));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pictures[0].hotX, 0);
}

TEST(CursorFile, RefusesWhatIsNoReadableCursor) {
  CursorPictureSpec s;
  s.width = s.height = 32;
  const Bytes good = cursorFile({s});
  // Patches a copy of the good file. With one picture the directory is 6 + 16 = 22 bytes: the type
  // is at 2, the count at 4, the data size at 14 and the data offset at 18, and the picture's own
  // header starts at 22.
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    for (uint8_t v : bytes) b.at(at++) = v;
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Cutting 200 bytes takes the 128 bytes of mask rows and 72 bytes of colour rows. A patched case
  // changes one spot and leaves the rest valid, so the refusal comes from that spot.
  const Case cases[] = {
      {"empty", {}},
      {"cut in the pixels", Bytes(good.begin(), good.end() - 200)},
      {"cut in the directory", Bytes(good.begin(), good.begin() + 12)},
      {"offset past the end", with(18, {0xFF, 0xFF, 0xFF, 0x00})},
      {"no pictures", with(4, {0, 0})},
      {"wrong type", with(2, {3, 0})},
      {"width 0", with(22 + 4, {0, 0, 0, 0})},
      {"width 300", with(22 + 4, {0x2C, 0x01, 0, 0})},
      {"depth 7", with(22 + 14, {7, 0})},
      {"compressed", with(22 + 16, {1, 0, 0, 0})},
      {"a PNG picture", with(22, {0x89, 'P', 'N', 'G'})},
      {"an animation without frames", animatedCursorFile({}, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read(c.bytes));
  }
  // A size running past the end of the file is cut to the file: the picture is all there.
  EXPECT_TRUE(read(with(14, {0xFF, 0xFF, 0xFF, 0x7F})));
}

TEST(CursorFile, AnimatedCursorsStepThroughTheirSequence) {
  auto frame = [](uint32_t colour) {
    CursorPictureSpec s;
    s.width = s.height = 4;
    s.hotX = 1;
    // One colour fills the frame, so pixel (0, 0) is enough to tell which frame a step shows.
    s.pixel = [colour](int, int) { return 0xFF000000u | colour; };
    return cursorFile({s});
  };
  const std::vector<Bytes> frames = {frame(1), frame(2), frame(3)};
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::pair<uint32_t, uint32_t>> steps;  // colour shown, ms
  };
  // Rates count sixtieths of a second: 6 gives 6 * 1000 / 60 = 100 ms, 3 gives 50, and 1 gives
  // 16.67, cut to 16. They belong to steps, not frames: in the second case frame 2 lasts 200 ms at
  // step 1 and 16 ms at step 3. In the third there is no frame 7, so two steps remain.
  const Case cases[] = {
      {"in order at the default rate", animatedCursorFile(frames, 6), {{1, 100}, {2, 100}, {3, 100}}},
      {"rates and a sequence", animatedCursorFile(frames, 6, {6, 12, 3, 0}, {0, 2, 1, 2}),
       {{1, 100}, {3, 200}, {2, 50}, {3, 16}}},  // a rate of 0 still lasts a sixtieth
      {"steps naming missing frames are left out", animatedCursorFile(frames, 3, {}, {2, 7, 0}), {{3, 50}, {1, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = read(c.file);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->steps.size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const auto& step = image->steps[i];
      // Stops before the lookups below would run past the list of pictures.
      ASSERT_LT(step.picture, image->pictures.size());
      EXPECT_EQ(at(image->pictures[step.picture], 0, 0), 0xFF000000u | c.steps[i].first);
      EXPECT_EQ(image->pictures[step.picture].hotX, 1);
      EXPECT_EQ(step.ms, c.steps[i].second);
    }
  }
  // A frame that is no cursor picture is skipped with its steps.
  const auto image = read(animatedCursorFile({frames[0], Bytes{1, 2, 3}, frames[2]}, 6));
  ASSERT_TRUE(image);
  // Without a sequence there is one step per frame, and the middle frame cannot be read: 3 - 1 =
  // 2.
  EXPECT_EQ(image->steps.size(), 2u);
}

TEST(MouseCursor, SetAndBackToTheArrow) {
  CursorPictureSpec s;
  s.width = s.height = 32;
  const Bytes cur = cursorFile({s});
  const Bytes ani = animatedCursorFile({cur, cur}, 6);
  GameFolder folder;
  folder.write("Cursor.CUR", std::string(cur.begin(), cur.end()), true);
  folder.write("wait.ani", std::string(ani.begin(), ani.end()), true);
  folder.write("bad.cur", "not a cursor", true);
  folder.write("0.txt", oneFileGame("mousecursor \"cursor.cur\""));
  // Later runs rewrite 0.txt and reuse the cursor files written above. The script's cursor.cur
  // finds Cursor.CUR, so the case of a name does not count.
  RunResult r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.headless->cursor().steps.size(), 1u);

  folder.write("0.txt", oneFileGame("mousecursor \"wait.ani\""));
  r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.headless->cursor().steps.size(), 2u);

  // From an archive: extracted into the temporary folder, read, and deleted.
  folder.write("arc.tma", [&] {
    // The stored name and the one in the script differ in case here too.
    const auto archive = buildTmaArchive({storedEntry("cur\\packed.cur", cur)});
    return std::string(archive->begin(), archive->end());
  }(), true);
  folder.write("0.txt", oneFileGame("mousecursor \"CUR\\Packed.cur\"", "tma\n"));
  r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.headless->cursor().steps.size(), 1u);
  // The path must be set before it is dereferenced; this also tells an emptied folder from one
  // that was never made.
  ASSERT_TRUE(r.engine->resources.temporary.path());
  EXPECT_TRUE(std::filesystem::is_empty(*r.engine->resources.temporary.path()));

  // The first command sets a cursor, so having none at the end comes from the second.
  folder.write("0.txt", oneFileGame("mousecursor \"cursor.cur\"\nmousecursor off"));
  r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_TRUE(r.headless->cursor().empty());

  struct Case {
    const char* body;
    const char* message;
  };
  // The failures are a file that is not there, a word that is neither off nor a file name, and a
  // file that exists but cannot be read; only the last message names the file.
  for (Case c : {Case{"mousecursor \"none.cur\"", "カーソルファイルが見つかりません。"},
                 Case{"mousecursor on", "mousecursorのパラメータは、offかファイル名です。"},
                 Case{"mousecursor \"bad.cur\"", "カーソルファイルbad.curを読み込めません。"}}) {
    SCOPED_TRACE(c.body);
    folder.write("0.txt", oneFileGame(c.body));
    r = runGameHeadless(folder, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errorTitle, "エラー");
    EXPECT_EQ(r.errorMessage, c.message);
  }
}

}  // namespace
}  // namespace tesmark::testing
