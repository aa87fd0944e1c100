// Click waits with their animated cursors and voices, and the automatic waits of `clickstr`.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

enum class ClickWaitEnd {
  Finished,     // the player (or auto mode, autoclick, skip) ended the wait
  Interrupted,  // a reset, a right-click subroutine, a return to the title or a loaded game
};

// Waits for a click. `kind` 0: no cursor (`click`); 1: the line cursor; 2: the page cursor,
// drawn at the position `displayText` left in TextState::cursorX/cursorY.
ClickWaitEnd clickWait(Engine& e, int kind, bool rightClickMenu = true);

// Whether `line` (the rest of a text line after a cell) asks for an inserted wait after the
// cell `cell` just drawn: 0 none, 1 a line wait, 2 a page wait.
int clickstrWait(Engine& e, std::string_view cell, std::string_view rest, bool suppressed);

// Waits, pumping messages, until Esc is no longer held (a wait left by Esc must not see it again).
void waitForEscRelease(Engine& e);

// The default click cursors of the start state.
void loadDefaultCursors(Engine& e);

}  // namespace tesmark
