// The system screens of the right-click menu: the menu of `rmenu` items, the yes/no box, the
// save and load slot screens and the save/load dialog, and the system actions behind them.
#pragma once

#include <string>
#include <string_view>

namespace tesmark {

struct Engine;

// Asks `questionSjis`: 1 yes, 0 no, -1 cancelled (a right click, Esc or a reset request).
int yesNoBox(Engine& e, std::string_view questionSjis);

// The save (`save`) or load screen: the chosen slot, 0-based, or -1; `label` receives the
// chosen slot's label for the confirmation.
int slotScreen(Engine& e, bool save, std::string& label);

// The label of slot `k` (1-based) on a screen of `slots` slots (Shift-JIS), and whether its
// save file exists.
std::string slotLabel(Engine& e, int k, int slots, bool& exists);

// The save/load dialog (system actions 6 and 7): a list box of the slots labelled as the slot
// screen labels them, each with the picture of its save's screen, under "セーブメニュー" or
// "ロードメニュー". The slot chosen with the OK
// button is saved, or loaded when its save exists; cancel does nothing. True when a game was
// loaded.
bool saveLoadDialog(Engine& e, bool saving);

// The menu form of the choice wait over the `rmenu` items: the chosen item's index, or -1.
int menuChoice(Engine& e);

// The right-click menu (`action` -1) or one system action (0..9) with its screens: what
// `systemMenu` runs in the menu mode and for every action it is asked for directly.
void runSystemAction(Engine& e, int action);

}  // namespace tesmark
