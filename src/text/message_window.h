// The message window: the text grid laid over the scene, typing with in-text markup, the text
// layer the scene composition re-applies, and the window's background.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/surface.h"
#include "graphics/text_draw.h"

namespace tesmark {

struct Engine;

// Shows an assembled text line (markup included).
void displayText(Engine& e, std::string_view line);
// `game`: the default font face becomes the requested and current face.
void applyDefaultFont(Engine& e);
// Whether the message window is part of the composed scene.
bool windowInScene(const Engine& e);
// Draws the message window's layer (background and text) into sceneSurface over `area`.
void applyTextLayer(Engine& e, const InclusiveRect& area);
// Hides the message window before a scene change, as the erase setting asks.
void hideWindow(Engine& e);
// Hides it whatever the erase setting (`textoff`, `setwindow`).
void hideWindowAlways(Engine& e);

// The window rectangle grown by the shadow's reach and cut to the screen: the area recomposed
// when the window is shown, hidden or redrawn.
InclusiveRect messageWindowArea(const Engine& e);

// Cursor to the start of the next line; an error when that passes the last row.
void newLine(Engine& e);
// Empties the page (cursor home, text layer cleared, requested face in use) and, while the
// window is visible, shows the empty window at once.
void clearPage(Engine& e);
// Draws the window background (tint or picture) into `target` over the given inclusive area.
void drawWindowBackground(Engine& e, int left, int top, int right, int bottom, Surface& target);
// The message window's cells in `colour`: the face in use, the window's cell size, its bold (as
// weight and double strike) and its shadow. Choices and text buttons draw in it too.
TextStyle windowTextStyle(const Engine& e, Rgb colour);
// Draws one two-byte cell at (x, y) in the window font: into the text layer and the screen,
// then shows the cell. Used by the typing and by the lookback.
void drawCell(Engine& e, int x, int y, std::string_view twoBytes, bool recordInLayer, bool lookbackColour);

// Draws one two-byte cell at (x, y) in the window font in `colour` into the text layer and the
// screen, then shows the cell; nothing is recorded for the lookback and nothing is checked
// (choices and text buttons).
void drawLayerCell(Engine& e, int x, int y, std::string_view twoBytes, Rgb colour);
// Takes the text of `area` out of the text layer and puts the recomposed scene there on the
// screen (not yet shown), so that text drawn there anew is not blended over its old self.
void eraseLayerArea(Engine& e, const InclusiveRect& area);
// Puts the window into the scene and shows it with its text: with the window effect when it
// was hidden, at once when it was up or when `instant` asks for it.
void showWindowWithText(Engine& e, bool instant = false);
// How many of the characters starting `rest` must stay on the line with the one just drawn
// (kinsoku); a line wraps when they no longer fit.
int kinsokuHold(std::string_view rest);

// A `#rrggbb` argument at the script position: false (nothing read) when the argument is not
// one.
bool readColourArgument(Engine& e, uint32_t& rgb);

// The message window's part of the start state: window, colours, cursor, empty page.
void resetMessageWindow(Engine& e);

// Everything of the text subsystem at the start state (the window, cursors, lookback), and
// the start-up values an initialisation cycle restores (speeds, faces, waits, colours).
void resetTextStartState(Engine& e);
void resetTextCycleSettings(Engine& e);

}  // namespace tesmark
