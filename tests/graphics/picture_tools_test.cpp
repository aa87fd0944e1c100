// The picture tools: the files they write, read back and compared with pictures computed here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "graphics/bmp.h"
#include "graphics/jpeg.h"
#include "graphics/picture_helpers.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

Bgr gradient(int x, int y) {
  return {static_cast<uint8_t>(3 * x), static_cast<uint8_t>(5 * y), static_cast<uint8_t>(x ^ y)};
}

void writeBmp(const GameFolder& folder, const std::string& name, int w, int h, const Paint& f) {
  const std::vector<uint8_t> bytes = encodeBmpFile(surface24(w, h, f).picture);
  folder.write(name, std::string(bytes.begin(), bytes.end()), true);
}

RunResult run(const GameFolder& folder, const std::string& body) {
  folder.write("0.txt", oneFileGame(body));
  return runGameHeadless(folder, "");
}

// A written picture, compared whole with the expected one.
void expectFile(const GameFolder& folder, const std::string& name, int w, int h, const Paint& f) {
  SCOPED_TRACE(name);
  DibPicture got;
  ASSERT_EQ(readBmpFile(got, (folder.dir / name).string()), BmpStatus::Ok);
  EXPECT_EQ(got.bitCount(), 24);
  Canvas want(w, h, f);
  expectPicture({got.bits.data(), got.width, got.height, got.stride}, want);
}

// A 12 x 6 figure: columns 0..2 and 10..11 and the top row transparent, the rest opaque except
// two half-transparent pixels.
Bgr onBlack(int x, int y) {
  if (x <= 2 || x >= 10 || y == 0) return {0, 0, 0};
  if (x == 5 && y == 3) return {50, 60, 70};
  if (x == 6 && y == 3) return {100, 100, 100};
  return {static_cast<uint8_t>(20 * x), static_cast<uint8_t>(30 * y), 200};
}
Bgr onWhite(int x, int y) {
  if (x <= 2 || x >= 10 || y == 0) return {255, 255, 255};
  if (x == 5 && y == 3) return {150, 160, 170};
  if (x == 6 && y == 3) return {97, 97, 97};  // darker on white: the difference wraps in 8 bits
  return onBlack(x, y);
}

TEST(PictureTools, AlphaPictureFromBlackAndWhite) {
  GameFolder folder;
  writeBmp(folder, "ch_b.bmp", 12, 6, onBlack);
  writeBmp(folder, "ch_w.bmp", 12, 6, onWhite);
  RunResult r = run(folder, "bw2a \"ch\"");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // Columns go in pairs: 0 and 11, 1 and 10; column 2 is clear but 9 is not. One row goes.
  auto mask = [](int x, int y) -> uint8_t {
    if (x <= 2 || x >= 10 || y == 0) return 255;
    if (x == 5 && y == 3) return 100;
    if (x == 6 && y == 3) return static_cast<uint8_t>(-3);
    return 0;
  };
  expectFile(folder, "out/ch.bmp", 16, 5, [&](int x, int y) {
    if (x < 8) return onBlack(x + 2, y + 1);
    const uint8_t m = mask(x - 8 + 2, y + 1);
    return Bgr{m, m, m};
  });

  // bw2a2 takes white for the rendering on white: every pixel that is not white is see-through
  // by how dark it is, so the black edges go as before.
  r = run(folder, "bw2a2 \"ch\"");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  expectFile(folder, "out/ch.bmp", 16, 5, [&](int x, int y) {
    if (x < 8) return onBlack(x + 2, y + 1);
    const Bgr b = onBlack(x - 8 + 2, y + 1);
    const uint8_t m = static_cast<uint8_t>((765 - (b[0] + b[1] + b[2])) / 3);
    return Bgr{m, m, m};
  });
}

TEST(PictureTools, CutIntoPieces) {
  GameFolder folder;
  writeBmp(folder, "pic.bmp", 21, 10, gradient);
  RunResult r = run(folder, "bmpcut \"pic.bmp\",2,2");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      expectFile(folder, "_pic.bmp" + std::to_string(i) + std::to_string(j) + ".bmp", 10, 5,
                 [&](int x, int y) { return gradient(10 * i + x, 5 * j + y); });
    }
}

TEST(PictureTools, ChainedSideBySide) {
  GameFolder folder;
  const Paint a = [](int x, int y) { return Bgr{1, static_cast<uint8_t>(x), static_cast<uint8_t>(y)}; };
  const Paint b = [](int x, int y) { return Bgr{2, static_cast<uint8_t>(x), static_cast<uint8_t>(y)}; };
  const Paint c = [](int x, int y) { return Bgr{3, static_cast<uint8_t>(x), static_cast<uint8_t>(y)}; };
  writeBmp(folder, "a.bmp", 100, 40, a);
  writeBmp(folder, "b.bmp", 50, 30, b);
  writeBmp(folder, "c.bmp", 80, 20, c);
  RunResult r = run(folder, "chainbmp \"a.bmp\"\nchainbmp \"b.bmp\"\nchainbmp \"c.bmp\"");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // Each step is as high as the picture added: the top rows of what was there stay.
  expectFile(folder, "out.bmp", 230, 20, [&](int x, int y) {
    return x < 100 ? a(x, y) : x < 150 ? b(x - 100, y) : c(x - 150, y);
  });
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PictureTools, StatisticsOfNeighbouringBytes) {
  GameFolder folder;
  const Paint two = [](int x, int) { return x == 0 ? Bgr{10, 20, 30} : Bgr{5, 20, 40}; };
  writeBmp(folder, "p.bmp", 2, 1, two);
  RunResult r = run(folder, "grptest \"p.bmp\"");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // Blue 10, 5: +10, -5; green 20, 20: +20, 0; red 30, 40: +30, +10.
  EXPECT_EQ(platform::sjisToUtf8(readFile(folder.dir / "out.txt")),
            "\"p.bmp\" 解析結果\n-5 = 1\n0 = 1\n10 = 2\n20 = 1\n30 = 1\n");
  // The picture shows at the top left of the window.
  Canvas want(640, 480, [](int, int) { return Bgr{0, 0, 0}; });
  want.paint(0, 0, 2, 1, two);
  expectPicture(r.headless->windowPicture(), want);
}

// A GIF file of a picture of four colours (index -> 0xRRGGBB), its codes written without
// compression: a clear code every two pixels keeps the code width at three bits.
std::string gifFile(int w, int h, const std::function<int(int, int)>& index, const std::array<uint32_t, 4>& colours) {
  std::string b = "GIF89a";
  auto put16 = [&](int v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>(v >> 8); };
  put16(w);
  put16(h);
  b += static_cast<char>(0x80 | 0x70 | 1);  // a global table of 4 entries
  b += '\0';
  b += '\0';
  for (uint32_t c : colours) {
    b += static_cast<char>(c >> 16);
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c);
  }
  b += ',';
  put16(0);
  put16(0);
  put16(w);
  put16(h);
  b += '\0';
  b += '\2';  // minimum code size
  std::string data;
  uint32_t bits = 0;
  int count = 0;
  auto code = [&](int c) {
    bits |= static_cast<uint32_t>(c) << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
  };
  for (int i = 0; i < w * h; ++i) {
    if (i % 2 == 0) code(4);  // clear
    code(index(i % w, i / w));
  }
  code(5);  // end of information
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  for (size_t i = 0; i < data.size(); i += 255) {
    const std::string block = data.substr(i, 255);
    b += static_cast<char>(block.size());
    b += block;
  }
  b += '\0';
  b += ';';
  return b;
}

TEST(PictureTools, PictureFileIntoTheBackground) {
  GameFolder folder;
  writeBmp(folder, "small.bmp", 100, 50, gradient);
  const Surface photo = surface24(64, 32, [](int x, int y) { return Bgr{static_cast<uint8_t>(x * 4), 128, static_cast<uint8_t>(y * 8)}; });
  const std::vector<uint8_t> jpeg = encodeJpeg(photo.view(), 90, false);
  folder.write("photo.jpg", std::string(jpeg.begin(), jpeg.end()), true);
  DibPicture decoded;
  ASSERT_TRUE(decodeJpeg(jpeg, decoded));

  RunResult r = run(folder, "bg white,1\nconvgif \"small.bmp\"\nprint 0\nconvgif \"photo.jpg\"\nbg white,0\nnega 0\nprint 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas want(640, 480, [](int, int) { return Bgr{255, 255, 255}; });
  expectPicture(r.headless->windowPicture(), want);  // bg replaced the picture again

  r = run(folder, "bg white,1\nconvgif \"small.bmp\"\nconvgif \"photo.jpg\"\nnega 0\nprint 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  want.paint(0, 0, 100, 50, gradient);
  want.paint(0, 0, 64, 32, [&](int x, int y) {
    const uint8_t* p = decoded.row(y) + 3 * x;
    return Bgr{p[0], p[1], p[2]};
  });
  expectPicture(r.headless->windowPicture(), want);

  // GIF, the format the command is named after.
  const std::array<uint32_t, 4> colours{0x000000, 0xff0000, 0x00ff80, 0x2040c0};
  auto index = [](int x, int y) { return (x / 3 + y) % 4; };
  folder.write("anim.gif", gifFile(37, 11, index, colours), true);
  r = run(folder, "bg white,1\nconvgif \"anim.gif\"\nnega 0\nprint 1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  Canvas gif(640, 480, [](int, int) { return Bgr{255, 255, 255}; });
  gif.paint(0, 0, 37, 11, [&](int x, int y) {
    const uint32_t c = colours[static_cast<size_t>(index(x, y))];
    return Bgr{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
  });
  expectPicture(r.headless->windowPicture(), gif);

  // Bytes no decoder reads are reported.
  folder.write("junk.gif", "GIF89a but nothing more", true);
  r = run(folder, "convgif \"junk.gif\"");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "ファイルjunk.gifを開けません。");
}

TEST(PictureTools, NamesOutsideTheGameAndMissingFiles) {
  GameFolder folder;
  writeBmp(folder, "pic.bmp", 4, 4, gradient);
  struct Case {
    const char* body;
    const char* title;
    const char* message;
  };
  const Case cases[] = {
      {"bmpcut \"../pic.bmp\",1,1", "エラー", "ファイル名../pic.bmpはゲームフォルダの外を指しています。"},
      {"bw2a \"/tmp/x\"", "エラー", "ファイル名/tmp/x_b.bmpはゲームフォルダの外を指しています。"},
      {"chainbmp \"sub\\..\\..\\pic.bmp\"", "エラー", "ファイル名sub\\..\\..\\pic.bmpはゲームフォルダの外を指しています。"},
      {"chainbmp \"none.bmp\"", "ロードエラー", "ファイルnone.bmpを開けません。"},
      {"convgif \"none.gif\"", "ロードエラー", "ファイルnone.gifを開けません。"},
      {"bmpcut \"pic.bmp\" 1,1", "構文エラー", "コンマが必要なところにコンマが有りません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    RunResult r = run(folder, c.body);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errorTitle, c.title);
    EXPECT_EQ(r.errorMessage, c.message);
  }
  // With jpegmode the loaded tools try the .jpg name too and report that one.
  for (const char* body : {"bmpcut \"none.bmp\",1,1", "grptest \"none.bmp\""}) {
    SCOPED_TRACE(body);
    folder.write("0.txt", oneFileGame(body, "jpegmode\n"));
    RunResult r = runGameHeadless(folder, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errorTitle, "ロードエラー(JPEGMODE)");
    EXPECT_EQ(r.errorMessage, "none.jpg");
  }
  // The game folder's neighbours were not written.
  EXPECT_FALSE(std::filesystem::exists(folder.dir.parent_path() / "_pic.bmp00.bmp"));
}

}  // namespace
}  // namespace tesmark::testing
