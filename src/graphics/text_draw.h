// Drawing Shift-JIS text onto a picture: one cell, or a line of cells, in a font with its
// colour and shadow, through the engine's glyph cache. The message window's cells and the text
// pictures draw with it; button texts, choices, menus and number displays are meant to as well,
// each keeping its own layout (wrapping, kinsoku, grid positions) and calling drawTextCell.
#pragma once

#include <optional>
#include <string_view>

#include "graphics/glyph.h"
#include "graphics/surface.h"

namespace tesmark {

struct Engine;

// How a text looks: the cells' font (face in Shift-JIS, cell width and height, weight 700,
// double strike), the colour and the one-pixel shadow to the right.
struct TextStyle {
  GlyphFont font;
  Rgb colour;
  bool shadow = false;
};

// The engine's glyph cache, made on first use with the platform's rasterizer.
GlyphCache& glyphCache(Engine& e);

// The pixels of a 24-bit surface as a target to draw on.
PixelTarget pixelsOf(Surface& s);

// Draws the cell `charSjis` (one or two bytes) with its top-left at (x, y); pixels outside the
// target are skipped. Returns its glyph, valid until the cache is used again, so a caller can
// record its coverage (the message window's text layer).
const CellGlyph& drawTextCell(Engine& e, const PixelTarget& target, int x, int y, std::string_view charSjis,
                              const TextStyle& style);

// Draws a line of text from (x, y): two bytes a cell, the pen moving `pitch` right per cell; a
// lone space or tab byte is skipped without moving the pen. Cells whose pen lies left of x or at
// or beyond `rightEdge` are not drawn. Returns the number of cells the pen passed.
int drawTextLine(Engine& e, const PixelTarget& target, int x, int y, std::string_view sjis, const TextStyle& style,
                 int pitch, std::optional<int> rightEdge = std::nullopt);

}  // namespace tesmark
