/*
 * Checks how BMP images are read from memory and from files, and how pictures are encoded back
 * into them. BmpBytes turns a few header fields, a colour table and pixel rows into raw bytes; the
 * reader turns those into a DibPicture, whose rows, table and status are then compared. One
 * formula both makes and checks the 3 x 2 picture, so its two helpers must change together. The
 * write tests go the other way: they look at header fields by offset and load the encoded bytes
 * again. Files go into one folder for the whole process, so a name used twice is overwritten.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "graphics/bmp.h"
#include "graphics/surface.h"
#include "picture_helpers.h"
#include "support/script_runner.h"

namespace tesmark {
namespace {

using testing::Bgr;
using testing::pixel;
using testing::surface24;
using testing::surface8;

// A BMP file image laid out by hand: the headers as given, then `table`, then `pixels`.
struct BmpBytes {
  // The defaults make a 1 x 1 24-bit image without a table, so a test sets only what it is about.
  // The fields are not checked against each other, which lets a test state a size or colour count
  // that the data does not match.
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t clrUsed = 0;
  uint32_t offBits = 0;
  uint32_t infoSize = 40;
  std::vector<uint8_t> table;
  std::vector<uint8_t> pixels;

  // The headers take 14 + 40 = 54 bytes whatever infoSize says, since that field is only written
  // out as a number. The file size comes from the two vectors, so it is right even when the width,
  // height or colour count are not.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    // Appends the low n bytes of v, lowest first: put(2835, 4) gives 13 0B 00 00.
    auto put = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    // The shift binds tighter than the or, so this is 0x42 | 0x4D00 = 0x4D42, stored as the
    // letters B and M in that order.
    put('B' | 'M' << 8, 2);
    put(uint32_t(54 + table.size() + pixels.size()), 4);
    put(0, 4);
    put(offBits, 4);
    put(infoSize, 4);
    put(uint32_t(width), 4);
    // A negative height keeps its two's complement bits through the cast: -2 is stored as FE FF FF
    // FF.
    put(uint32_t(height), 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    put(0, 4);
    put(2835, 4);
    put(2835, 4);
    put(clrUsed, 4);
    put(0, 4);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
};

// A folder of this test process: the machine's temporary folder is shared with other runs of
// the suite, which would write the same names at the same time.
std::string tempPath(const std::string& name) {
  // Made at the first call and kept until the process ends, so paths handed out earlier stay
  // valid.
  static const testing::GameFolder folder;
  return (folder.dir / name).string();
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before the caller opens it again. Binary mode keeps a 0x0A byte from being widened on
  // Windows.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t field32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is made unsigned before the shift, since a value of 0x80 or more moved up 24 bits
  // does not fit an int. The caller must make sure that at + 3 lies inside the vector.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t field16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The 3 x 2 picture (pixel (x, y) = x*10 + y, x*10 + y + 100, 7) as a bottom-up 24-bit file:
// rows of 9 bytes padded to 12, bottom row first.
std::vector<uint8_t> threeByTwoRows(bool topDown) {
  std::vector<uint8_t> rows;
  for (int stored = 0; stored < 2; ++stored) {
    // The bottom-up form stores y = 1 first: 1 101 7, 11 111 7, 21 121 7 and three padding bytes.
    // The truncation test relies on this order.
    const int y = topDown ? stored : 1 - stored;
    for (int x = 0; x < 3; ++x) {
      rows.push_back(uint8_t(x * 10 + y));
      rows.push_back(uint8_t(x * 10 + y + 100));
      rows.push_back(7);
    }
    rows.insert(rows.end(), 3, 0);
  }
  return rows;
}

// A failing ASSERT leaves only this helper, not the test that called it. The picture is put into a
// Surface because pixel() reads from one.
void expectThreeByTwo(const DibPicture& p) {
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 2);
  Surface s;
  s.picture = p;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(pixel(s, x, y), (Bgr{uint8_t(x * 10 + y), uint8_t(x * 10 + y + 100), 7}));
    }
  }
}

TEST(BmpRead, BottomUpAndTopDownFilesGiveTheSamePicture) {
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    BmpBytes b;
    b.width = 3;
    b.height = topDown ? -2 : 2;
    b.pixels = threeByTwoRows(topDown);
    DibPicture p;
    ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
    expectThreeByTwo(p);
    // The sign only tells the row order in the file; the picture keeps a positive height for both
    // forms.
    EXPECT_EQ(p.infoHeader.height, 2);
  }
}

TEST(BmpRead, PixelsFollowTheColourTableWhateverTheOffsetField) {
  // 8-bit, 2 x 1, colours used 16: table of 16 entries at 54, pixels at 54 + 64; the header's
  // offset field points elsewhere and is not consulted.
  BmpBytes b;
  b.width = 2;
  b.bits = 8;
  b.clrUsed = 16;
  b.offBits = 9999;
  for (int i = 0; i < 16; ++i) b.table.insert(b.table.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
  b.pixels = {15, 3, 0, 0};
  DibPicture p;
  ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
  // The table gets the full size of the depth though the file brings only 16 entries.
  EXPECT_EQ(p.colorCount, 256);
  EXPECT_EQ(p.row(0)[0], 15);
  EXPECT_EQ(p.row(0)[1], 3);
  EXPECT_EQ(p.color(15)[2], 45);
  EXPECT_EQ(p.color(16)[0], 0);  // entries past colours used stay zero

  // A 24-bit file that declares a colour table: its pixels are read from where the table
  // would start.
  BmpBytes c;
  c.clrUsed = 2;
  c.pixels = {1, 2, 3, 0};
  ASSERT_EQ(readBmpMemory(p, c.bytes()), BmpStatus::Ok);
  // Skipping the two declared entries would move the start 8 bytes on, past the 4 bytes of pixels,
  // and the 1 would not be found.
  EXPECT_EQ(p.row(0)[0], 1);
  EXPECT_EQ(p.row(0)[2], 3);
}

TEST(BmpRead, ColoursUsedBeyondTheDepthFillsTheTableAndSkipsTheRest) {
  BmpBytes b;
  b.bits = 8;
  b.clrUsed = 300;
  // 300 entries take 1200 bytes, 176 more than the picture's table holds. The value wraps at 256,
  // so entry 256 holds 0 and a pixel read from there would not be the 200 expected below.
  for (int i = 0; i < 300; ++i) b.table.insert(b.table.end(), {uint8_t(i), 0, 0, 0});
  b.pixels = {200, 0, 0, 0};
  DibPicture p;
  ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
  EXPECT_EQ(p.colors.size(), 1024u);
  EXPECT_EQ(p.color(255)[0], 255);
  EXPECT_EQ(p.row(0)[0], 200);  // found after all 300 entries
}

TEST(BmpRead, SmallDepthsKeepTheirBitsAndTable) {
  BmpBytes b;
  b.width = 9;
  b.bits = 1;
  b.table = {0, 0, 0, 0, 255, 255, 255, 0};
  // The leftmost pixel is the top bit, so pixels 0, 7 and 8 are set; 9 bits need 2 bytes, padded
  // to 4.
  b.pixels = {0b1000'0001, 0b1000'0000, 0, 0};
  DibPicture p;
  ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
  EXPECT_EQ(p.colorCount, 2);
  EXPECT_EQ(p.stride, 4);
  EXPECT_EQ(p.row(0)[0], 0b1000'0001);
  EXPECT_EQ(p.color(1)[0], 255);

  b.bits = 4;
  b.width = 3;
  // With colours used at 0 the depth decides the table length: 16 entries of 4 bytes are 64 bytes.
  b.table.assign(64, 1);
  ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
  EXPECT_EQ(p.colorCount, 16);
  EXPECT_EQ(p.row(0)[1], 0b1000'0000);
}

TEST(BmpRead, TruncatedInputKeepsWhatWasThereAndLeavesTheRestBlack) {
  BmpBytes b;
  b.width = 3;
  b.height = 2;
  b.pixels = threeByTwoRows(false);
  std::vector<uint8_t> bytes = b.bytes();
  bytes.resize(54 + 14);  // the bottom row and two bytes of the top one
  DibPicture p;
  ASSERT_EQ(readBmpMemory(p, bytes), BmpStatus::Ok);
  // Both rows of 12 bytes are allocated although the input ends early.
  ASSERT_EQ(p.bits.size(), 24u);
  EXPECT_EQ(p.row(1)[3], 11);
  EXPECT_EQ(p.row(0)[1], 100);
  EXPECT_EQ(p.row(0)[2], 0);  // would be 7
  EXPECT_EQ(p.row(0)[5], 0);

  b.height = -2;  // top-down: the top row arrives first
  b.pixels = threeByTwoRows(true);
  bytes = b.bytes();
  bytes.resize(54 + 14);
  ASSERT_EQ(readBmpMemory(p, bytes), BmpStatus::Ok);
  EXPECT_EQ(p.row(0)[3], 10);
  EXPECT_EQ(p.row(1)[1], 101);
  // The same picture held 7 here after the first read, so this also shows that reading again
  // starts from black rows.
  EXPECT_EQ(p.row(1)[2], 0);

  BmpBytes t;  // colour table cut short: entries present are read, pixels are black
  t.bits = 8;
  // One whole entry and the first byte of the next.
  t.table = {9, 9, 9, 0, 8};
  ASSERT_EQ(readBmpMemory(p, t.bytes()), BmpStatus::Ok);
  EXPECT_EQ(p.color(0)[0], 9);
  EXPECT_EQ(p.color(1)[0], 8);
  EXPECT_EQ(p.color(1)[1], 0);
  EXPECT_EQ(p.row(0)[0], 0);
}

TEST(BmpRead, CompressedPixelsStayBlack) {
  BmpBytes b;
  b.bits = 8;
  b.compression = 1;
  b.table.assign(1024, 5);
  b.pixels = {0, 1, 7, 0};
  DibPicture p;
  ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
  EXPECT_EQ(p.row(0)[0], 0);
  EXPECT_EQ(p.color(3)[0], 5);
}

TEST(BmpRead, RefusesBrokenHeadersWithoutAllocating) {
  struct Case {
    const char* what;
    int32_t width, height;
    uint16_t bits;
    std::optional<size_t> keep = std::nullopt;  // cut the input to this many bytes
    bool pastPictureLimit = false;               // refused with the picture limit's error
  } cases[] = {
      {"empty input", 1, 1, 24, 0},
      {"a byte short of the headers", 1, 1, 24, 53},
      {"depth 0", 1, 1, 0},
      {"depth 2", 1, 1, 2},
      {"depth 7", 1, 1, 7},
      {"depth 64", 1, 1, 64},
      {"zero width", 0, 1, 24},
      {"negative width", -4, 1, 24},
      {"zero height", 4, 0, 24},
      {"width past the bound", kMaxPictureSide + 1, 1, 24},
      {"height past the bound", 1, kMaxPictureSide + 1, 8},
      {"top-down height past the bound", 1, -kMaxPictureSide - 1, 8},
      {"most negative height", 1, INT32_MIN, 24},
      {"too many bytes", 30000, 30000, 24, std::nullopt, true},
      {"too many bytes at 32 bits", 20000, 2000, 32, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpBytes b;
    b.width = c.width;
    b.height = c.height;
    b.bits = c.bits;
    b.pixels.assign(16, 0x44);
    std::vector<uint8_t> bytes = b.bytes();
    // A keep of 0 is a set value, not an absent one, so the first case really cuts the input to
    // nothing.
    if (c.keep) bytes.resize(*c.keep);
    DibPicture p;
    p.createDib(2, 2, 24);
    // Taken after createDib, so it counts the old picture: 2 pixels of 3 bytes padded to 8, times
    // 2 rows, is 16 bytes.
    const uint64_t alive = pictureBytesAlive();
    if (c.pastPictureLimit) {
      // Here the byte count is what fails: 30000 x 30000 at 24 bits is 2.7 billion bytes, 20000 x
      // 2000 at 32 bits is 160 million. This throws, where a bad header returns Invalid.
      EXPECT_THROW(readBmpMemory(p, bytes), LimitExceeded);
      EXPECT_EQ(pictureBytesAlive(), alive - 16);  // the old picture went, nothing new came
    } else {
      EXPECT_EQ(readBmpMemory(p, bytes), BmpStatus::Invalid);
    }
    // A refusal also empties the picture the caller passed in, so no old pixels outlive a failed
    // read.
    EXPECT_TRUE(p.empty());
    EXPECT_TRUE(p.colors.empty());
  }
}

TEST(BmpRead, OffsetsPastTheEndGiveABlackPicture) {
  BmpBytes b;
  b.width = 2;
  b.height = 2;
  b.bits = 8;
  // The table length has to be worked out in 64 bits: in 32 bits 0xFFFFFFFF * 4 wraps to -4, and
  // the pixels would be found at offset 50, inside the file.
  b.clrUsed = 0xFFFFFFFF;  // pixels would start 16 GiB in
  b.pixels.assign(64, 0x33);
  DibPicture p;
  ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
  EXPECT_EQ(p.row(0)[0], 0);
  EXPECT_EQ(p.color(0)[0], 0x33);  // the table itself is there

  const std::string path = tempPath("far_offset.bmp");
  writeFile(path, b.bytes());
  ASSERT_EQ(readBmpFile(p, path), BmpStatus::Ok);
  EXPECT_EQ(p.row(1)[1], 0);
  // The 64 bytes given as pixels are read as 16 table entries; this is the last byte of the last
  // one.
  EXPECT_EQ(p.color(15)[3], 0x33);
}

TEST(BmpFile, MissingFileLeavesThePictureEmpty) {
  DibPicture p;
  // A picture is there beforehand, so being empty afterwards shows that it was dropped.
  p.createDib(2, 2, 24);
  EXPECT_EQ(readBmpFile(p, tempPath("no_such_picture.bmp")), BmpStatus::Missing);
  EXPECT_TRUE(p.empty());
}

TEST(BmpFile, ReadsOnlyThePictureOfALongerFile) {
  BmpBytes b;
  b.width = 3;
  b.height = 2;
  b.pixels = threeByTwoRows(false);
  std::vector<uint8_t> bytes = b.bytes();
  // The size field still says 78 while the file now has 1078 bytes.
  bytes.insert(bytes.end(), 1000, 0xEE);
  const std::string path = tempPath("trailing.bmp");
  writeFile(path, bytes);
  DibPicture p;
  ASSERT_EQ(readBmpFile(p, path), BmpStatus::Ok);
  expectThreeByTwo(p);
}

TEST(BmpWrite, HeadersFollowThePicture) {
  // 24-bit: offset 54, no table, image size 0, colours used 0 even when the file said 2;
  // the resolutions travel from the file read.
  BmpBytes b;
  b.width = 3;
  b.height = 2;
  b.clrUsed = 2;
  b.pixels = threeByTwoRows(false);
  DibPicture p;
  ASSERT_EQ(readBmpMemory(p, b.bytes()), BmpStatus::Ok);
  const std::vector<uint8_t> out = encodeBmpFile(p);
  ASSERT_EQ(out.size(), 54u + 24);
  EXPECT_EQ(field16(out, 0), 0x4D42);
  EXPECT_EQ(field32(out, 2), 78u);
  EXPECT_EQ(field32(out, 6), 0u);
  EXPECT_EQ(field32(out, 10), 54u);
  EXPECT_EQ(field32(out, 14), 40u);
  EXPECT_EQ(field32(out, 18), 3u);
  EXPECT_EQ(field32(out, 22), 2u);
  EXPECT_EQ(field16(out, 26), 1);
  EXPECT_EQ(field16(out, 28), 24);
  EXPECT_EQ(field32(out, 30), 0u);
  EXPECT_EQ(field32(out, 34), 0u);
  EXPECT_EQ(field32(out, 38), 2835u);
  EXPECT_EQ(field32(out, 46), 0u);
  EXPECT_EQ(field32(out, 50), 0u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 54, out.end()), threeByTwoRows(false));

  // 8-bit with colours used 0: the whole table of 256 entries, and the offset counts it.
  DibPicture eight;
  eight.createDib(2, 1, 8);
  // The first byte of the last entry, at 54 + 1020 in the encoded file; it is found there only if
  // the entries before it are written too.
  eight.colors[4 * 255] = 77;
  const std::vector<uint8_t> out8 = encodeBmpFile(eight);
  ASSERT_EQ(out8.size(), 54u + 1024 + 4);
  EXPECT_EQ(field32(out8, 10), 54u + 1024);
  EXPECT_EQ(field32(out8, 2), 54u + 1024 + 4);
  EXPECT_EQ(field32(out8, 46), 0u);
  EXPECT_EQ(out8[54 + 4 * 255], 77);

  EXPECT_TRUE(encodeBmpFile(DibPicture()).empty());
  EXPECT_FALSE(writeBmpFile(DibPicture(), tempPath("empty.bmp")));
}

TEST(BmpWrite, RoundTripsThroughFilesAndMemory) {
  Surface odd = surface24(5, 3, [](int x, int y) {
    return Bgr{uint8_t(x * 50), uint8_t(y * 80), uint8_t(x + y)};
  });
  Surface paletted = surface8(
      3, 3, [](int x, int y) { return uint8_t(x * 3 + y); },
      [](int i) { return Bgr{uint8_t(i), uint8_t(i ^ 0xFF), uint8_t(i * 3)}; });
  Surface sixteenColours = paletted;
  // Only 16 entries, 64 bytes, are then stored. The rest must be zero because loading leaves them
  // at zero and the tables are compared whole. The picture's indices go up to 2 * 3 + 2 = 8,
  // inside the stored part.
  sixteenColours.picture.infoHeader.clrUsed = 16;
  std::fill(sixteenColours.picture.colors.begin() + 64, sixteenColours.picture.colors.end(), 0);

  for (const Surface* s : {&odd, &paletted, &sixteenColours}) {
    // The three surfaces share one name, so from the second on the save also has to replace an
    // existing file.
    const std::string path = tempPath("round_trip.bmp");
    ASSERT_TRUE(s->saveBmpFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(readFile(path), encodeBmpFile(s->picture));

    Surface back;
    back.name = "tag";
    ASSERT_EQ(back.loadBmpFile(path), BmpStatus::Ok);
    EXPECT_EQ(back.name, "tag");  // loading keeps the name the loader stored
    EXPECT_EQ(back.picture.width, s->picture.width);
    EXPECT_EQ(back.picture.height, s->picture.height);
    EXPECT_EQ(back.picture.bitCount(), s->picture.bitCount());
    EXPECT_EQ(back.picture.bits, s->picture.bits);
    EXPECT_EQ(back.picture.colors, s->picture.colors);

    Surface fromMemory;
    ASSERT_EQ(fromMemory.loadBmpMemory(encodeBmpFile(s->picture)), BmpStatus::Ok);
    EXPECT_EQ(fromMemory.picture.bits, s->picture.bits);
    // A picture that was loaded counts as held: remaking it forgets the tag.
    back.createPicture(1, 1);
    EXPECT_EQ(back.name, "");
  }
}

TEST(BmpWrite, ScreenshotsOfASurfaceViewReadBack) {
  const Surface s = surface24(5, 2, [](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), 9}; });
  const std::string path = tempPath("shot.bmp");
  ASSERT_TRUE(platform::writeBmp24(path, s.view()));
  DibPicture p;
  ASSERT_EQ(readBmpFile(p, path), BmpStatus::Ok);
  // Compares whole rows, 15 bytes of pixels and one of padding, so the padding has to match too.
  EXPECT_EQ(p.bits, s.picture.bits);
}

}  // namespace
}  // namespace tesmark
