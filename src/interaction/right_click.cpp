// Commands of the right-click menu used in a game (the define block's settings are in
// interaction_settings.cpp).
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "interaction/event_pump.h"
#include "interaction/interaction_settings.h"
#include "interaction/system_menu.h"
#include "shell/menu_bar.h"

namespace tesmark {
namespace {

// Any number but 0, a negative one too, switches the right click on.
void rmodeCommand(Engine& e) { e.rightClick->enabled = readNumber(e) != 0; }

void systemcallCommand(Engine& e) {
  const std::string word(readWord(e));
  const std::optional<SystemAction> action = systemActionOfWord(word, ActionWords::Systemcall);
  // `rmenu` and `automode` may come without an action; another word without one is an error.
  if (!action && word != "rmenu" && word != "automode") {
    reportError(e, "エラー", "systemcall命令へのパラメータが間違っています。");
  }
  if (action == SystemAction::SaveDialog) {
    readString(e);  // read and not used
    expectComma(e);
  }
  // A button release still queued could otherwise count as a click on the screen about to open.
  e.platform.input().discardMessages({platform::kMsgLButtonUp});
  if (word == "automode") {
    e.platform.input().postMessage(platform::Message{platform::kMsgCommand, kCommandAutoMode});
  } else {
    // `rmenu` without an action passes -1, so the chosen mode decides, and with `roff` or `rmode
    // 0` nothing opens.
    systemMenu(e, action ? static_cast<int>(*action) : kRightClick);
  }
  // Done after systemMenu has returned, so its screens are closed before the state changes.
  if (e.run.titleRequested) enterStartState(e);
}

const CommandEntry kCommands[] = {
    {"rmode", rmodeCommand},
    {"systemcall", systemcallCommand},
};

}  // namespace

std::span<const CommandEntry> rightClickCommands() { return kCommands; }

}  // namespace tesmark
