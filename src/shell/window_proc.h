// The window procedure: ordinary engine code that handles each message the platform delivers.
#pragma once

#include "platform/platform.h"

namespace tesmark {

struct Engine;

// Menu command identifiers (kMsgCommand's wParam).
inline constexpr int kCommandToggleFullScreen = 40001;
inline constexpr int kCommandExit = 40002;

void windowProc(Engine& e, const platform::Message& m);
// The window's close button or the exit item: asks "終了しますか？" and ends the game on yes.
void closeRequested(Engine& e);

}  // namespace tesmark
