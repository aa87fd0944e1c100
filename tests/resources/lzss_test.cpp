#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "resources/archive_writer.h"
#include "resources/lzss.h"

namespace tesmark {
namespace {

std::vector<uint8_t> decodeStream(std::span<const uint8_t> stream, uint64_t storedSize) {
  std::istringstream in(std::string(stream.begin(), stream.end()));
  std::ostringstream out;
  const uint64_t written = lzssDecodeStream(in, storedSize, out);
  const std::string s = out.str();
  EXPECT_EQ(written, s.size());
  return {s.begin(), s.end()};
}

// The memory form, checked against the file form, which keeps its window differently.
std::vector<uint8_t> decodeAll(std::span<const uint8_t> stream) {
  std::vector<uint8_t> out = lzssDecodeToVector(stream, UINT64_MAX);
  EXPECT_EQ(decodeStream(stream, stream.size()), out);
  return out;
}

std::vector<uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(random());
  return v;
}

// A literal item, then copy items, written bit by bit.
struct Stream {
  BitWriter bits;
  Stream& literal(uint8_t c) {
    bits.put(1, 1);
    bits.put(c, 8);
    return *this;
  }
  Stream& copy(uint8_t position, int lengthCode) {
    bits.put(0, 1);
    bits.put(position, 8);
    bits.put(static_cast<uint32_t>(lengthCode), 4);
    return *this;
  }
  std::vector<uint8_t> bytes() { return std::move(bits).finish(); }
};

TEST(Lzss, EncoderOutputDecodesToTheInputInBothForms) {
  std::vector<uint8_t> allBytes(256);
  for (int i = 0; i < 256; ++i) allBytes[i] = static_cast<uint8_t>(i);
  std::string prose;
  for (int i = 0; i < 200; ++i) prose += "The quick brown fox " + std::to_string(i % 7) + " jumps. ";
  // Past the file form's 64 KiB block, so copies reach back across a block boundary.
  std::vector<uint8_t> large;
  std::mt19937 random(1);
  while (large.size() < 300000) {
    const uint8_t c = static_cast<uint8_t>(random() % 6 + 'a');
    large.insert(large.end(), 1 + random() % 30, c);
    if (random() % 3 == 0 && large.size() > 40) {
      const std::vector<uint8_t> repeat(large.end() - 40, large.end() - 20);
      large.insert(large.end(), repeat.begin(), repeat.end());
    }
  }
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", text("a")},
      {"leading spaces match the initial window", text("        header")},
      {"zeros before the window's tail is written", std::vector<uint8_t>(40, 0)},
      {"a run copies over itself", std::vector<uint8_t>(5000, 'x')},
      {"period three", text("abcabcabcabcabcabcabcabcabcabcabcabcabc")},
      {"every byte value", allBytes},
      {"prose", text(prose)},
      {"noise", noise(4000, 7)},
      {"large", large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> stream = lzssEncode(c.data);
    EXPECT_EQ(decodeAll(stream), c.data);
  }
  EXPECT_LT(lzssEncode(text(prose)).size(), prose.size() / 3);
}

TEST(Lzss, LengthCodesAndWindowStart) {
  // 0..238 of the window start as spaces.
  EXPECT_EQ(decodeAll(Stream().copy(0, 15).bytes()), std::vector<uint8_t>(17, ' '));
  EXPECT_EQ(decodeAll(Stream().copy(100, 0).bytes()), std::vector<uint8_t>(2, ' '));
  // The first byte decoded lands at 239; a copy reaching the bytes it writes repeats them.
  EXPECT_EQ(decodeAll(Stream().literal('a').literal('b').literal('c').copy(239, 15).bytes()),
            text("abcabcabcabcabcabcab"));
  EXPECT_EQ(decodeAll(Stream().literal('a').literal('b').copy(239, 0).bytes()), text("abab"));
}

TEST(Lzss, EndsWhenItsInputEnds) {
  const std::vector<uint8_t> data = text(
      "Decoding stops only when the stored bytes are used up, never at the original size.");
  const std::vector<uint8_t> stream = lzssEncode(data);

  EXPECT_TRUE(decodeAll({}).empty());
  EXPECT_TRUE(decodeStream(stream, 0).empty());

  // A cut stream yields a prefix of the output, in both forms.
  for (size_t cut : {size_t{1}, size_t{2}, stream.size() / 2, stream.size() - 1}) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> part = decodeAll(std::span(stream).first(cut));
    ASSERT_LT(part.size(), data.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
    EXPECT_EQ(decodeStream(stream, cut), part);
  }

  // Leftover bits of the last byte complete no item: 9 bits of literal, 7 bits of zeros.
  EXPECT_EQ(decodeAll(Stream().literal('q').bytes()), text("q"));
  EXPECT_TRUE(decodeAll(std::vector<uint8_t>{0xFF}).empty());
  EXPECT_TRUE(decodeAll(std::vector<uint8_t>{0x00}).empty());
}

TEST(Lzss, MemoryFormKeepsOnlyWhatFits) {
  const std::vector<uint8_t> data = noise(300, 3);
  const std::vector<uint8_t> stream = lzssEncode(data);
  std::vector<uint8_t> out(100, 0xEE);
  ASSERT_EQ(lzssDecode(stream, std::span(out).first(90)), 90u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 90, data.begin()));
  EXPECT_EQ(out[90], 0xEE);
  EXPECT_EQ(lzssDecodeToVector(stream, 10), std::vector<uint8_t>(data.begin(), data.begin() + 10));
}

TEST(Lzss, OutputBoundHoldsForTheDensestStream) {
  Stream s;
  for (int i = 0; i < 80; ++i) s.copy(0, 15);
  const std::vector<uint8_t> stream = s.bytes();
  EXPECT_EQ(decodeAll(stream).size(), 80u * 17);
  EXPECT_GE(lzssMaxOutput(stream.size()), 80u * 17);
  // A copy and a literal in three bytes: 18 bytes, all kept by the memory form.
  const std::vector<uint8_t> mixed = Stream().literal('a').copy(0, 15).bytes();
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(decodeAll(mixed).size(), 18u);
  EXPECT_EQ(lzssMaxOutput(3), 18u);
}

}  // namespace
}  // namespace tesmark
