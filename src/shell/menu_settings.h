// The menu bar as the define block customises it (`resetmenu`, `insertmenu`, `killmenu`); the
// menu bar reads it when it is built.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace tesmark {

// One customisation step, kept in script order so that the menu bar can replay them.
struct MenuEdit {
  enum class Kind { Insert, InsertFontPopup, InsertSubPopup, Kill } kind = Kind::Insert;
  std::string caption;  // Shift-JIS
  int command = 0;      // Insert: the command identifier
  int depth = 0;        // Insert*: how many first popups down from the menu bar
  int position = 0;     // Kill: the item's position on the menu bar
};

struct MenuBarSettings {
  bool customised = false;  // `resetmenu` gave an empty menu bar; cleared at each cycle
  std::vector<MenuEdit> edits;

  // The menu bar as the window shows it (built when `game` ends the define block).
  std::vector<platform::MenuItem> items;
  // The font items: entry i has command identifier i (Shift-JIS face names).
  std::vector<std::string> fonts;
  int checkedFont = 40004;  // the checked font item's command
};

}  // namespace tesmark
