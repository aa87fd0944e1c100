// The text and number input dialog (`input`, `inputstr`, `inputnum`, the variable editor), and
// the right-click menu's save/load dialog.
#pragma once

#include <cstdint>
#include <string>

namespace tesmark {

struct Engine;

// What the dialog reads when it opens, and the answer it leaves.
struct InputDialogState {
  std::string answer;       // on entry the prompt, on exit the answer (Shift-JIS, at most 255 bytes)
  std::string defaultText;  // empty: none, and Esc does nothing
  int32_t maxLength = -1;   // -1: the number form; otherwise the longest answer in bytes (unsigned)
  int32_t fullWidthOnly = 0;
  bool customSize = false;  // the four sizes below replace the dialog's own
  int32_t dialogWidth = 0, dialogHeight = 0, editWidth = 0, editHeight = 0;  // points
};

// Runs the dialog with the state as it stands; returns when an answer passed its checks (or
// Esc took the default text), with the answer in `answer`.
void runInputDialog(Engine& e);
// The number form with no default text, as the variable editor uses it: the answer converted
// as atoi does.
int32_t askNumber(Engine& e);
// The right-click menu's save/load dialog (its actions 6 and 7): a list box under the caption
// "セーブメニュー" or "ロードメニュー"; both of its buttons only close it.
void saveLoadDialog(Engine& e, bool saving);
// The refusal text for `answerSjis` under the state's checks (UTF-8), empty when it passes.
std::string inputRefusal(const InputDialogState& s, const std::string& answerSjis);

}  // namespace tesmark
