// The define block's customisation of the menu bar, the script's menu choices, and the shell
// subsystem's descriptor.
#include "shell/menu_settings.h"

#include <utility>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "engine/subsystem.h"
#include "interaction/event_pump.h"
#include "shell/menu_bar.h"

namespace tesmark {
namespace {

// The words `insertmenu` turns into menu commands (compared in lower case, as readWord gives them).
constexpr std::pair<std::string_view, int> kMenuFunctions[] = {
    {"reset", 40028},       {"end", 40001},      {"full", 40002},      {"window", 40003},
    {"version", 40005},     {"skip", 40006},     {"auto", 40019},      {"cddrive", 40020},
    {"dwavevolume", 40024}, {"cdon", 40021},     {"cdoff", 40022},     {"textslow", 40014},
    {"textmiddle", 40015},  {"textfast", 40016}, {"clickdef", 40008},  {"clickpage", 40007},
    {"kidokuon", 40025},    {"kidokuoff", 40026}, {"waveon", 40017},   {"waveoff", 40018},
};

void resetmenuCommand(Engine& e) {
  if (e.menuBar->customised) reportError(e, "エラー", "resetmenuは一度だけしか使えません。");
  e.menuBar->customised = true;
}

void insertmenuCommand(Engine& e) {
  if (!e.menuBar->customised) reportError(e, "エラー", "resetmenuを使わないとメニューをカスタムできません。");
  MenuEdit edit;
  edit.caption = readString(e);
  expectComma(e);
  const std::string word(readWord(e));
  if (peekArgument(e) == ',') {
    expectComma(e);
    edit.depth = readNumber(e);
  }
  bool found = false;
  for (auto [w, command] : kMenuFunctions) {
    if (w == word) {
      edit.command = command;
      found = true;
    }
  }
  if (!found && word == "font") {
    edit.kind = MenuEdit::Kind::InsertFontPopup;
  } else if (!found && word == "sub") {
    edit.kind = MenuEdit::Kind::InsertSubPopup;
  } else if (!found) {
    reportError(e, "エラー", "メニューカスタマイズ指定が間違っています。");
  }
  e.menuBar->edits.push_back(std::move(edit));
}

void killmenuCommand(Engine& e) {
  MenuEdit edit;
  edit.kind = MenuEdit::Kind::Kill;
  edit.position = readNumber(e);
  e.menuBar->edits.push_back(std::move(edit));
}

// The script chooses a menu command: messages are pumped around the post so that the command
// has been carried out before the script goes on.
void chooseMenuCommand(Engine& e, int id, uint32_t sleepMs) {
  auto pump = [&] {
    for (int i = 0; i < 50; ++i) {
      pumpOneMessage(e);
      e.platform.clock().sleep(sleepMs);
    }
  };
  pump();
  e.platform.input().postMessage(platform::Message{platform::kMsgCommand, id});
  pump();
}

template <int Id>
void menuCommand(Engine& e) {
  chooseMenuCommand(e, Id, 1);
}

void menuWindowCommand(Engine& e) { chooseMenuCommand(e, kCommandWindow, 0); }

const CommandEntry kCommands[] = {
    {"menu_full", menuCommand<kCommandFullScreen>},
    {"menu_window", menuWindowCommand},
    {"menu_click_def", menuCommand<kCommandClickDefault>},
    {"menu_click_page", menuCommand<kCommandOnePage>},
    {"menu_automode", menuCommand<kCommandAutoMode>},
    {"menu_dwavvol", menuCommand<kCommandVolume>},
    {"menu_cd_on", menuCommand<kCommandCdOn>},
    {"menu_cd_off", menuCommand<kCommandCdOff>},
    {"resetmenu", resetmenuCommand, true},
    {"insertmenu", insertmenuCommand, true},
    {"killmenu", killmenuCommand, true},
};

// The menu bar is rebuilt in each initialisation cycle, and its define block customises it anew.
void resetCycle(Engine& e) { *e.menuBar = MenuBarSettings{}; }

}  // namespace

const Subsystem& shellSubsystem() {
  static const Subsystem s{"shell", {kCommands}, resetCycle};
  return s;
}

}  // namespace tesmark
