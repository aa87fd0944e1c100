// The player's way out of a wait by a right click or Esc: what the script chose for it with
// `rmenu`, `rgosub`, `rlookback` or `roff`. The click wait and the selection call it.
#pragma once

namespace tesmark {

struct Engine;

inline constexpr int kRightClick = -1;  // the action of a right click: the chosen mode decides

// Runs the right-click behaviour (action kRightClick) or one system action. Afterwards the
// caller looks at RunState: subroutineEntered, titleRequested, gameLoaded.
//
// Built so far: `roff` (nothing happens), `rgosub` (the subroutine is entered), `rlookback`
// (the lookback), and the default, which hides the message window until the next click or key.
// The menu of `rmenu` and the system screens behind it are not built yet and do nothing.
void systemMenu(Engine& e, int action);

}  // namespace tesmark
