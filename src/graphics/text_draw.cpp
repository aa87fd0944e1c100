/*
 * Turns Shift-JIS strings into blended pixels: `drawTextLine` walks the bytes and passes each
 * visible cell to `drawTextCell`, which takes its glyph from the engine's one cache and blends it.
 * A target from `pixelsOf` points straight into the surface's bits, so it must be taken again once
 * that picture is remade.
 */
#include "graphics/text_draw.h"

#include <algorithm>
#include <memory>

#include "engine/engine.h"

namespace tesmark {

GlyphCache& glyphCache(Engine& e) {
  if (!e.text.glyphs) e.text.glyphs = std::make_unique<GlyphCache>(platformRasterizer(e.platform));
  return *e.text.glyphs;
}

PixelTarget pixelsOf(Surface& s) {
  return PixelTarget{s.picture.bits.data(), s.picture.width, s.picture.height, s.picture.stride};
}

const CellGlyph& drawTextCell(Engine& e, const PixelTarget& target, int x, int y, std::string_view charSjis,
                              const TextStyle& style) {
  const CellGlyph& glyph = glyphCache(e).get(style.font, charSjis);
  blendGlyph(target, x, y, glyph, style.colour, style.shadow);
  return glyph;
}

int drawTextLine(Engine& e, const PixelTarget& target, int x, int y, std::string_view sjis, const TextStyle& style,
                 int pitch, std::optional<int> rightEdge) {
  int pen = x;
  int cells = 0;
  for (size_t i = 0; i < sjis.size();) {
    if (sjis[i] == ' ' || sjis[i] == '\t') {
      ++i;
      continue;
    }
    // An odd last byte becomes a one-byte cell, which still moves the pen by a whole pitch.
    const size_t n = std::min<size_t>(2, sjis.size() - i);
    if (pen >= x && (!rightEdge || pen < *rightEdge)) drawTextCell(e, target, pen, y, sjis.substr(i, n), style);
    pen += pitch;
    ++cells;
    i += n;
  }
  return cells;
}

}  // namespace tesmark
