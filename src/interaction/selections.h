// Selections: choice texts shown in the message window, the one under the pointer highlighted,
// the script branching on the chosen one; and custom selections laid out by the script with
// text buttons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graphics/glyph.h"

namespace tesmark {

struct Engine;
struct Button;

// Shows `texts` as choices from the text cell (column, row) on and waits for one: its index,
// or -1 when the wait was left otherwise (a reset, or the right-click menu entering a
// subroutine, returning to the title or loading a game).
int choiceWait(Engine& e, const std::vector<std::string>& texts, int column, int row);

// Draws a choice text without markup or delay in the message window's font, cell by cell,
// from the text cell (column, row), into the text layer and the screen: it wraps at the
// window's columns back to the first column (keeping together what kinsoku keeps together)
// and leaves (column, row) after its last cell. Returns the most cells on one of its lines.
int drawChoiceText(Engine& e, std::string_view text, int& column, int& row, int firstColumn, Rgb colour);
// The same at a pixel position, on one line (the text buttons of custom selections).
int drawChoiceTextAt(Engine& e, std::string_view text, int x, int y, Rgb colour);

// Draws text button `b`'s custom choice in the highlight or the normal colour.
void drawTextButton(Engine& e, const Button& b, bool highlighted);

}  // namespace tesmark
