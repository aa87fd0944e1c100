// Glyphs: Shift-JIS characters rendered into coverage bitmaps, and the installed faces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark::platform {

// An 8-bit coverage bitmap of one character, 0 = background, 255 = fully covered.
struct Glyph {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, top row first
};

class Glyphs {
 public:
  virtual ~Glyphs() = default;

  // Renders one character (Shift-JIS bytes: one double-byte character, or two single-byte ones
  // side by side) of `faceSjis` white on black, as text output at (0, 0) leaves it, with a font
  // whose cell is `height` pixels tall and whose full-width characters are `width` pixels wide;
  // an empty glyph when no face can draw it. Both backends: the shared FreeType renderer
  // (platform/fonts.h), so headless shots show the same text as the window.
  virtual Glyph renderGlyph(std::string_view faceSjis, int width, int height, bool bold,
                            std::string_view charSjis) = 0;
  // The installed fixed-pitch Japanese faces, as Shift-JIS names, sorted.
  virtual std::vector<std::string> fixedPitchFaces() = 0;
};

// The Glyphs of both backends: the shared FreeType and fontconfig renderer.
Glyphs& sharedGlyphs();

}  // namespace tesmark::platform
