// The message window as the run loop reaches it.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

// Shows an assembled text line (markup included).
void displayText(Engine& e, std::string_view line);
// `game`: the default font face becomes the requested and current face.
void applyDefaultFont(Engine& e);
// Whether the message window is part of the composed scene.
bool windowInScene(const Engine& e);
// Draws the message window's layer (background and text) into sceneSurface over `area`.
struct InclusiveRect;
void applyTextLayer(Engine& e, const InclusiveRect& area);
// Hides the message window before a scene change, as the erase setting asks.
void hideWindow(Engine& e);

}  // namespace tesmark
