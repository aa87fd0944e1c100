// The player's way out of a wait by a right click or Esc: what the script chose for it with
// `rmenu`, `rgosub`, `rlookback` or `roff`. The click wait and the selection call it.
#pragma once

namespace tesmark {

struct Engine;

inline constexpr int kRightClick = -1;  // the action of a right click: the chosen mode decides

// Runs the right-click behaviour (action kRightClick) or one system action. Afterwards the
// caller looks at RunState: subroutineEntered, titleRequested, gameLoaded.
//
// A right click does nothing with `roff` or `rmode 0`, enters the subroutine of `rgosub`,
// opens the lookback with `rlookback`, the menu of `rmenu` items and the system screens behind
// it (interaction/system_screens.h) in the menu mode, and by default hides the message window
// until the next click or key.
void systemMenu(Engine& e, int action);

// The window out of the scene until a click, a right click, Space or Esc; then back.
void hideWindowUntilClick(Engine& e);

}  // namespace tesmark
