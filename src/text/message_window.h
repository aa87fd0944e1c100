// The message window as the run loop reaches it.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

// Shows an assembled text line (markup included).
void displayText(Engine& e, std::string_view line);
// `game`: the default font face becomes the requested and current face.
void applyDefaultFont(Engine& e);

}  // namespace tesmark
