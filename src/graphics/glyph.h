// One cell's glyph: rendered at three times the cell size, reduced 3 : 1 through the
// 1 2 1 / 2 4 2 / 1 2 1 filter, and blended into a picture with the text colour and the shadow.
// The message window and the text pictures draw every character through here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace tesmark {

// The font of a cell. Sizes are the cell's, in screen pixels (`fontWidth` x `fontHeight`).
struct GlyphFont {
  std::string faceSjis;
  int width = 26;
  int height = 26;
  bool heavy = false;         // weight 700
  bool doubleStrike = false;  // drawn a second time one scratch pixel to the right
  bool operator==(const GlyphFont&) const = default;
};

// A cell's coverage after the reduction, 0 (background) to 255 (covered), top row first.
struct CellGlyph {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
  uint8_t at(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// Draws one or two Shift-JIS bytes white on black, as platform::Platform::renderGlyph does.
using GlyphRasterizer = std::function<platform::Glyph(
    std::string_view faceSjis, int width, int height, bool heavy, std::string_view charSjis)>;

GlyphRasterizer platformRasterizer(platform::Platform& platform);

// The 3 : 1 reduction: out(i, j) = the 3 x 3 block at (3i, 3j) of `scratch` weighted
// 1 2 1 / 2 4 2 / 1 2 1, divided by 16. `scratch` holds at least 3 x `height` rows of `stride`
// bytes with at least 3 x `width` bytes used in each; `out` receives `width` x `height` bytes.
void reduceThreeToOne(const uint8_t* scratch, int stride, int width, int height, uint8_t* out);

// Renders `charSjis` in `font` without caching: the scratch is 3 x width by 3 x height, drawn by
// a font of cell height 3 x height and half-width character width 3 x width / 2 (integer
// division), drawn again one scratch pixel to the right with `doubleStrike`, then reduced.
CellGlyph renderCellGlyph(const GlyphRasterizer& rasterize, const GlyphFont& font,
                          std::string_view charSjis);

// Rendered cells by font and character. The owner (the message window, the text pictures)
// keeps it for as long as it draws; when it holds `capacity` glyphs it starts again empty.
class GlyphCache {
 public:
  static constexpr size_t kDefaultCapacity = 4096;

  explicit GlyphCache(GlyphRasterizer rasterize, size_t capacity = kDefaultCapacity);

  // The cell glyph of `charSjis` (one or two bytes; more are ignored). The reference stays valid
  // until the next call of `get` or `clear`.
  const CellGlyph& get(const GlyphFont& font, std::string_view charSjis);
  size_t size() const { return glyphs_.size(); }
  void clear();

 private:
  size_t fontIndex(const GlyphFont& font);

  GlyphRasterizer rasterize_;
  size_t capacity_;
  std::vector<GlyphFont> fonts_;  // a glyph's key holds its font's index here
  size_t lastFont_ = 0;
  std::unordered_map<uint64_t, CellGlyph> glyphs_;
};

using platform::PixelTarget;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// Blends `glyph` with its top-left at (x, y): each channel D of a pixel with coverage a becomes
// ⌊D × (255 − a) / 255⌋ + ⌊colour × a / 255⌋; with `shadow`, the pixel to its right is first
// darkened to ⌊D × (255 − a) / 255⌋, so a shadow falls one pixel right of the glyph. Pixels
// outside the target are skipped.
void blendGlyph(const PixelTarget& target, int x, int y, const CellGlyph& glyph, Rgb colour,
                bool shadow);

}  // namespace tesmark
