// The window procedure: ordinary engine code that handles each message the platform delivers.
#pragma once

#include "platform/platform.h"
#include "shell/menu_bar.h"

namespace tesmark {

struct Engine;


void windowProc(Engine& e, const platform::Message& m);
// The window's close button or the exit item: asks "終了しますか？" and ends the game on yes.
void closeRequested(Engine& e);

}  // namespace tesmark
