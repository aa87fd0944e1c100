/*
 * Checks the bitmap delta decoder in two ways: pictures go through the encoder and back, and
 * streams written bit by bit pin down single rules of the format. A stream holds width and height
 * in 16 bits each, then the blue, green and red planes one after another. Each plane starts with
 * an 8-bit value, followed by groups of four values along a serpentine walk. The decoder takes a
 * block of memory or an input stream, and both must give the same picture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "resources/archive_writer.h"
#include "resources/bitmap_delta.h"

namespace tesmark {
namespace {

using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// Rows are counted from the top here, whatever their order in memory.
Pixel at(const Picture24& p, int x, int y) {
  const uint8_t* q = p.row(y) + x * 3;
  return {q[0], q[1], q[2]};
}

Picture24 painted(int w, int h, const std::function<Pixel(int, int)>& colour) {
  Picture24 p = Picture24::blank(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Pixel c = colour(x, y);
      std::copy(c.begin(), c.end(), p.row(y) + x * 3);
    }
  }
  return p;
}

// A stream written field by field; `plane` is the same groups for all three planes.
struct Stream {
  BitWriter bits;
  Stream(int w, int h) {
    bits.put(static_cast<uint32_t>(w), 16);
    bits.put(static_cast<uint32_t>(h), 16);
  }
  Stream& put(uint32_t v, int n) {
    bits.put(v, n);
    return *this;
  }
  // Moves the bits out of the writer, so a Stream can be turned into bytes only once.
  std::vector<uint8_t> bytes() { return std::move(bits).finish(); }
};

std::optional<Picture24> decode(Stream& s) { return decodeBitmapDelta(s.bytes()); }

TEST(BitmapDelta, EncoderOutputDecodesToThePicture) {
  // The fixed seed makes the noise picture the same on every run.
  std::mt19937 random(11);
  const struct {
    const char* what;
    int w, h;
    std::function<Pixel(int, int)> colour;
  } cases[] = {
      {"flat", 8, 3, [](int, int) { return Pixel{10, 20, 30}; }},
      {"gradient", 37, 9, [](int x, int y) { return Pixel{uint8_t(x * 7), uint8_t(y * 3), uint8_t(x + y)}; }},
      {"small steps", 13, 5, [](int x, int y) { return Pixel{uint8_t(100 + (x % 3) - 1), uint8_t(50 + x % 2), uint8_t(200 - (y % 3))}; }},
      {"extremes", 6, 6, [](int x, int y) { return Pixel{uint8_t((x + y) % 2 ? 0 : 255), uint8_t(x % 2 ? 255 : 0), uint8_t(y * 51)}; }},
      {"noise", 23, 17, [&](int, int) { return Pixel{uint8_t(random()), uint8_t(random()), uint8_t(random())}; }},
      {"two by one", 2, 1, [](int x, int) { return Pixel{uint8_t(9 * x), 1, 2}; }},
      {"one row, walk ends mid-group", 6, 1, [](int x, int) { return Pixel{uint8_t(x), uint8_t(-x), 0}; }},
      {"one column", 1, 7, [](int, int y) { return Pixel{uint8_t(y * 30), 5, uint8_t(255 - y)}; }},
      {"one pixel", 1, 1, [](int, int) { return Pixel{1, 2, 3}; }},
  };
  // The narrow pictures test where the walk ends: one pixel needs no group at all, two by one uses
  // a single value of its group, and six by one needs five values, a full group and one value of
  // the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture24 picture = painted(c.w, c.h, c.colour);
    const std::vector<uint8_t> stream = encodeBitmapDelta(picture);
    std::optional<Picture24> decoded = decodeBitmapDelta(stream);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, picture);
    std::istringstream in(std::string(stream.begin(), stream.end()));
    EXPECT_EQ(decodeBitmapDelta(in), picture);
  }
}

// A 3-bit n opens each group. From 1 to 5 it means deltas of n + 2 bits; 7 is followed by one more
// bit that picks one-bit or two-bit deltas. An odd code c adds (c + 1) / 2 and an even one
// subtracts c / 2, so the three-bit codes 7, 6, 5, 2 mean +4, -3, +3, -1 and lead from 100 to 104,
// 101, 104, 103.
TEST(BitmapDelta, GroupBitCounts) {
  // Width 5, height 1: the first pixel, then one group of four for x = 1..4, for each plane.
  const struct {
    const char* what;
    std::function<void(Stream&)> group;
    std::array<uint8_t, 4> expected;  // x = 1..4, starting from 100
  } cases[] = {
      {"n = 0 keeps the value", [](Stream& s) { s.put(0, 3); }, {100, 100, 100, 100}},
      {"n = 6 reads absolute values",
       [](Stream& s) { s.put(6, 3).put(7, 8).put(255, 8).put(0, 8).put(128, 8); },
       {7, 255, 0, 128}},
      {"n = 7, bit 0: one-bit deltas",
       [](Stream& s) { s.put(7, 3).put(0, 1).put(1, 1).put(0, 1).put(1, 1).put(1, 1); },
       {101, 101, 102, 103}},
      {"n = 7, bit 1: two-bit deltas",
       [](Stream& s) { s.put(7, 3).put(1, 1).put(3, 2).put(2, 2).put(1, 2).put(0, 2); },
       {102, 101, 102, 102}},
      {"n = 1: three-bit deltas up to +4 and -3",
       [](Stream& s) { s.put(1, 3).put(7, 3).put(6, 3).put(5, 3).put(2, 3); },
       {104, 101, 104, 103}},
      {"n = 5: seven-bit deltas",
       [](Stream& s) { s.put(5, 3).put(127, 7).put(126, 7).put(0, 7).put(1, 7); },
       {164, 101, 101, 102}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s(5, 1);
    // The same values in all three planes make each pixel grey, so one expected number covers its
    // three bytes.
    for (int plane = 0; plane < 3; ++plane) {
      s.put(100, 8);
      c.group(s);
    }
    std::optional<Picture24> p = decode(s);
    ASSERT_TRUE(p);
    EXPECT_EQ(at(*p, 0, 0), (Pixel{100, 100, 100}));
    for (int x = 1; x <= 4; ++x) {
      const uint8_t e = c.expected[x - 1];
      EXPECT_EQ(at(*p, x, 0), (Pixel{e, e, e})) << "x = " << x;
    }
  }
}

TEST(BitmapDelta, PlanesRunInSerpentineRowsFromTheTop) {
  // 3 x 2: the walk visits (1,0) (2,0) (2,1) (1,1) (0,1); the last group holds three values
  // past the end, which are read and dropped.
  Stream s(3, 2);
  for (int plane = 0; plane < 3; ++plane) {
    // Blue starts at 10, green at 20 and red at 30, so a mixed-up plane shows in the values.
    const uint32_t base = 10 * (plane + 1);
    s.put(base, 8);
    s.put(6, 3).put(base + 1, 8).put(base + 2, 8).put(base + 3, 8).put(base + 4, 8);
    s.put(6, 3).put(base + 5, 8).put(250, 8).put(251, 8).put(252, 8);
  }
  std::optional<Picture24> p = decode(s);
  ASSERT_TRUE(p);
  const int row0[3] = {0, 1, 2};
  // The second row is walked from right to left, so its values 3, 4, 5 appear reversed from left
  // to right.
  const int row1[3] = {5, 4, 3};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(at(*p, x, 0), (Pixel{uint8_t(10 + row0[x]), uint8_t(20 + row0[x]), uint8_t(30 + row0[x])}));
    EXPECT_EQ(at(*p, x, 1), (Pixel{uint8_t(10 + row1[x]), uint8_t(20 + row1[x]), uint8_t(30 + row1[x])}));
  }
  // Row 0, the top row, is the last row in memory.
  EXPECT_EQ(p->pixels[p->stride + 3], 11);
  // Three pixels take 9 bytes, and the row is padded to 12, a multiple of four.
  EXPECT_EQ(p->stride, 12);
}

// A value that leaves the range 0 to 255 wraps around and is not clamped.
TEST(BitmapDelta, OnlyTheLowEightBitsOfTheValueReachThePixel) {
  Stream s(5, 1);
  for (int plane = 0; plane < 3; ++plane) {
    // 255, then +2, -1, -1, -1 in two-bit deltas.
    s.put(255, 8).put(7, 3).put(1, 1).put(3, 2).put(2, 2).put(2, 2).put(2, 2);
  }
  std::optional<Picture24> p = decode(s);
  ASSERT_TRUE(p);
  // 257 -> 1, 256 -> 0, 255, 254.
  EXPECT_EQ(at(*p, 1, 0)[0], 1);
  EXPECT_EQ(at(*p, 2, 0)[0], 0);
  EXPECT_EQ(at(*p, 3, 0)[0], 255);
  EXPECT_EQ(at(*p, 4, 0)[1], 254);
}

TEST(BitmapDelta, ReadsPastTheEndAsOneBits) {
  // After the header every bit is 1: the first value is 255, then groups of n = 7, m = 2,
  // k = 3, each adding 2.
  std::vector<uint8_t> header = Stream(6, 2).bytes();
  std::optional<Picture24> p = decodeBitmapDelta(header);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, 6);
  ASSERT_EQ(p->height, 2);
  EXPECT_EQ(at(*p, 0, 0), (Pixel{255, 255, 255}));
  EXPECT_EQ(at(*p, 1, 0), (Pixel{1, 1, 1}));
  EXPECT_EQ(at(*p, 5, 0), (Pixel{9, 9, 9}));
  EXPECT_EQ(at(*p, 5, 1), (Pixel{11, 11, 11}));
  EXPECT_EQ(at(*p, 0, 1), (Pixel{21, 21, 21}));

  // A whole picture cut short keeps its size; the same from a stream.
  const Picture24 picture = painted(40, 30, [](int x, int y) { return Pixel{uint8_t(x * y), uint8_t(x), uint8_t(y)}; });
  std::vector<uint8_t> stream = encodeBitmapDelta(picture);
  stream.resize(stream.size() / 3);
  std::optional<Picture24> cut = decodeBitmapDelta(stream);
  ASSERT_TRUE(cut);
  // The size comes from the header at the front, which the cut leaves whole.
  EXPECT_EQ(cut->pixels.size(), picture.pixels.size());
  std::istringstream in(std::string(stream.begin(), stream.end()));
  EXPECT_EQ(decodeBitmapDelta(in), cut);

  // A header cut short reads its missing bits as 1 too.
  std::optional<Picture24> narrow = decodeBitmapDelta(std::vector<uint8_t>{0x00, 0x02, 0x01});
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->width, 2);
  EXPECT_EQ(narrow->height, 0x01FF);
}

TEST(BitmapDelta, RefusesEmptyAndHugePictures) {
  EXPECT_FALSE(decodeBitmapDelta(Stream(0, 10).bytes()));
  EXPECT_FALSE(decodeBitmapDelta(Stream(10, 0).bytes()));
  EXPECT_FALSE(decodeBitmapDelta(std::span<const uint8_t>()));  // 65535 x 65535
  // Both sides fit their 16-bit fields, yet the 16842495 pixels they make together are refused.
  EXPECT_FALSE(decodeBitmapDelta(Stream(65535, 257).bytes()));
  std::istringstream empty;
  EXPECT_FALSE(decodeBitmapDelta(empty));
}

}  // namespace
}  // namespace tesmark
