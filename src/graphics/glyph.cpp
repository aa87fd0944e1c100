#include "graphics/glyph.h"

#include <algorithm>

namespace tesmark {
namespace {

// ⌊a × b / 255⌋ for bytes a and b, exactly, without a division.
inline uint8_t mul255(unsigned a, unsigned b) {
  unsigned x = a * b;
  return static_cast<uint8_t>((x + 1 + (x >> 8)) >> 8);
}

uint64_t glyphKey(size_t fontIndex, std::string_view charSjis) {
  size_t n = std::min<size_t>(charSjis.size(), 2);
  uint64_t key = (static_cast<uint64_t>(fontIndex) << 24) | (n << 16);
  if (n > 0) key |= static_cast<uint64_t>(static_cast<uint8_t>(charSjis[0])) << 8;
  if (n > 1) key |= static_cast<uint8_t>(charSjis[1]);
  return key;
}

}  // namespace

GlyphRasterizer platformRasterizer(platform::Platform& platform) {
  return [&platform](std::string_view face, int width, int height, bool heavy,
                     std::string_view chars) {
    return platform.glyphs().renderGlyph(face, width, height, heavy, chars);
  };
}

void reduceThreeToOne(const uint8_t* scratch, int stride, int width, int height, uint8_t* out) {
  for (int j = 0; j < height; ++j) {
    const uint8_t* r0 = scratch + static_cast<size_t>(3 * j) * stride;
    const uint8_t* r1 = r0 + stride;
    const uint8_t* r2 = r1 + stride;
    for (int i = 0; i < width; ++i, r0 += 3, r1 += 3, r2 += 3) {
      unsigned sum = r0[0] + 2u * r0[1] + r0[2] + 2u * r1[0] + 4u * r1[1] + 2u * r1[2] + r2[0] +
                     2u * r2[1] + r2[2];
      out[static_cast<size_t>(j) * width + i] = static_cast<uint8_t>(sum >> 4);
    }
  }
}

CellGlyph renderCellGlyph(const GlyphRasterizer& rasterize, const GlyphFont& font,
                          std::string_view charSjis) {
  CellGlyph cell;
  if (font.width <= 0 || font.height <= 0) return cell;
  const int sw = 3 * font.width;
  const int sh = 3 * font.height;
  // A Windows font of width 3w/2 has half-width characters that wide, full-width ones twice it.
  platform::Glyph drawn = rasterize(font.faceSjis, 2 * (3 * font.width / 2), sh, font.heavy,
                                    charSjis.substr(0, 2));

  std::vector<uint8_t> scratch(static_cast<size_t>(sw) * sh, 0);
  const int copyWidth = std::min(sw, drawn.width);
  const int copyHeight = std::min(sh, drawn.height);
  if (drawn.coverage.size() >= static_cast<size_t>(drawn.width) * drawn.height) {
    for (int y = 0; y < copyHeight; ++y) {
      std::copy_n(drawn.coverage.begin() + static_cast<ptrdiff_t>(y) * drawn.width, copyWidth,
                  scratch.begin() + static_cast<ptrdiff_t>(y) * sw);
    }
  }
  if (font.doubleStrike) {
    // The second drawing lands one pixel right, over the first: white text with coverage s2 over
    // s1 leaves s1 + (255 - s1) * s2 / 255. Right to left, so s[x - 1] is still the first draw.
    for (int y = 0; y < sh; ++y) {
      uint8_t* s = scratch.data() + static_cast<size_t>(y) * sw;
      for (int x = sw - 1; x >= 1; --x) {
        s[x] = static_cast<uint8_t>(s[x] + mul255(255 - s[x], s[x - 1]));
      }
    }
  }

  cell.width = font.width;
  cell.height = font.height;
  cell.coverage.resize(static_cast<size_t>(cell.width) * cell.height);
  reduceThreeToOne(scratch.data(), sw, cell.width, cell.height, cell.coverage.data());
  return cell;
}

GlyphCache::GlyphCache(GlyphRasterizer rasterize, size_t capacity)
    : rasterize_(std::move(rasterize)), capacity_(std::max<size_t>(capacity, 1)) {}

size_t GlyphCache::fontIndex(const GlyphFont& font) {
  // Text is drawn in long runs of one font: look at the last one first.
  if (lastFont_ < fonts_.size() && fonts_[lastFont_] == font) return lastFont_;
  auto it = std::find(fonts_.begin(), fonts_.end(), font);
  lastFont_ = static_cast<size_t>(it - fonts_.begin());
  if (it == fonts_.end()) fonts_.push_back(font);
  return lastFont_;
}

const CellGlyph& GlyphCache::get(const GlyphFont& font, std::string_view charSjis) {
  size_t index = fontIndex(font);
  if (auto it = glyphs_.find(glyphKey(index, charSjis)); it != glyphs_.end()) return it->second;
  if (glyphs_.size() >= capacity_) {
    clear();
    index = fontIndex(font);
  }
  return glyphs_.emplace(glyphKey(index, charSjis), renderCellGlyph(rasterize_, font, charSjis))
      .first->second;
}

void GlyphCache::clear() {
  glyphs_.clear();
  fonts_.clear();
  lastFont_ = 0;
}

namespace {

// One row of a glyph, its columns [i0, i1) landing on pixels x + i of `row`. Each pixel is first
// darkened by the coverage of its left neighbour (the shadow, when on), then mixed with the
// colour by its own; neither step reads another pixel's result, so there is no carried
// dependency from pixel to pixel.
template <bool Shadow>
void blendRow(uint8_t* row, int x, const uint8_t* cov, int i0, int i1, const uint8_t colour[3]) {
  for (int i = i0; i < i1; ++i) {
    const unsigned a = cov[i];
    const unsigned left = Shadow && i > 0 ? cov[i - 1] : 0;
    uint8_t* p = row + static_cast<size_t>(x + i) * 3;
    for (int c = 0; c < 3; ++c) {
      // The two products never add up to more than 255, so no clamp is needed.
      const unsigned d = Shadow ? mul255(p[c], 255 - left) : p[c];
      p[c] = static_cast<uint8_t>(mul255(d, 255 - a) + mul255(colour[c], a));
    }
  }
}

}  // namespace

void blendGlyph(const PixelTarget& target, int x, int y, const CellGlyph& glyph, Rgb colour,
                bool shadow) {
  const uint8_t bgr[3] = {colour.b, colour.g, colour.r};
  const int i0 = std::max(0, -x);
  const int i1 = std::min(glyph.width, target.width - x);
  const int last = x + glyph.width;  // the pixel only the last column's shadow reaches
  for (int j = 0; j < glyph.height; ++j) {
    const int ty = y + j;
    if (ty < 0 || ty >= target.height) continue;
    uint8_t* row = target.row(ty);
    const uint8_t* cov = glyph.coverage.data() + static_cast<size_t>(j) * glyph.width;
    if (!shadow) {
      blendRow<false>(row, x, cov, i0, i1, bgr);
      continue;
    }
    blendRow<true>(row, x, cov, i0, i1, bgr);
    if (glyph.width > 0 && last >= 0 && last < target.width) {
      uint8_t* p = row + static_cast<size_t>(last) * 3;
      for (int c = 0; c < 3; ++c) p[c] = mul255(p[c], 255 - cov[glyph.width - 1]);
    }
  }
}

}  // namespace tesmark
