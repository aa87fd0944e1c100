// Click waits with their animated cursors and voices, and the automatic waits of `clickstr`.
#pragma once

#include <cstdint>
#include <string_view>

namespace tesmark {

struct Engine;
class WaitPass;

enum class ClickWaitEnd {
  Finished,     // the player (or auto mode, autoclick, skip) ended the wait
  Interrupted,  // a reset, a right-click subroutine, a return to the title or a loaded game
};

// Waits for a click. `kind` 0: no cursor (`click`); 1: the line cursor; 2: the page cursor,
// drawn at the position `displayText` left in TextState::cursorX/cursorY.
ClickWaitEnd clickWait(Engine& e, int kind, bool rightClickMenu = true);

// Auto mode's end of a wait begun at `start` (the click wait, the text-mode button wait): true
// once the auto-mode time has passed and no voice plays (wave player, or channel 0); otherwise
// asks `p` to wake when that can next change. False while auto mode is off.
bool autoModeEnds(Engine& e, uint32_t start, WaitPass& p);

// The global data files and the read marks, written once in a wait that lasts more than a
// second (so a long wait leaves them on disk); call `pass` from each pass's beforePump.
class GlobalDataWrite {
 public:
  explicit GlobalDataWrite(uint32_t start) : start_(start) {}
  void pass(Engine& e, WaitPass& p);

 private:
  uint32_t start_;
  bool written_ = false;
};

// Whether `line` (the rest of a text line after a cell) asks for an inserted wait after the
// cell `cell` just drawn: 0 none, 1 a line wait, 2 a page wait.
int clickstrWait(Engine& e, std::string_view cell, std::string_view rest, bool suppressed);

// Waits, pumping messages, until Esc is no longer held (a wait left by Esc must not see it again).
void waitForEscRelease(Engine& e);

// The default click cursors of the start state.
void loadDefaultCursors(Engine& e);

}  // namespace tesmark
