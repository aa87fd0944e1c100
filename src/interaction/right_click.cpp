// Commands of the right-click menu used in a game (the define block's settings are in
// interaction_settings.cpp).
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "interaction/event_pump.h"
#include "interaction/interaction_settings.h"
#include "interaction/system_screens.h"

namespace tesmark {
namespace {

void rmodeCommand(Engine& e) { e.rightClick->enabled = readNumber(e) != 0; }

// The words of `systemcall`: the action table's, with `savedlg` and `loaddlg` (and without
// `lookback2`, which only `rmenu` knows).
bool systemcallAction(std::string_view word, SystemAction& action) {
  static constexpr std::pair<std::string_view, SystemAction> kWords[] = {
      {"lookback", SystemAction::Lookback}, {"windowerase", SystemAction::WindowErase},
      {"load", SystemAction::Load},         {"save", SystemAction::Save},
      {"reset", SystemAction::Reset},       {"skip", SystemAction::Skip},
      {"savedlg", SystemAction::SaveDialog}, {"loaddlg", SystemAction::LoadDialog},
      {"resetdlg", SystemAction::ResetDialog},
  };
  for (auto [w, a] : kWords) {
    if (w == word) {
      action = a;
      return true;
    }
  }
  return false;
}

void systemcallCommand(Engine& e) {
  const std::string word(readWord(e));
  SystemAction action{};
  const bool known = systemcallAction(word, action);
  if (!known && word != "rmenu" && word != "automode") {
    reportError(e, "エラー", "systemcall命令へのパラメータが間違っています。");
  }
  if (known && action == SystemAction::SaveDialog) {
    readString(e);  // read and not used
    expectComma(e);
  }
  e.platform.input().discardMessages({platform::kMsgLButtonUp});
  if (word == "automode") {
    e.input.autoMode = true;  // as the menu's auto-mode item sets it
  } else if (!e.run.screenOpen) {
    e.run.screenOpen = true;
    runSystemAction(e, word == "rmenu" ? -1 : static_cast<int>(action));
    e.run.screenOpen = false;
  }
  if (e.run.titleRequested) enterStartState(e);
}

const CommandEntry kCommands[] = {
    {"rmode", rmodeCommand},
    {"systemcall", systemcallCommand},
};

}  // namespace

std::span<const CommandEntry> rightClickCommands() { return kCommands; }

}  // namespace tesmark
