/*
 * Builds the window's menu bar, keeps its check marks in step with the settings and carries out
 * its commands. installMenuBar collects the fonts, builds the standard or the script's own bar,
 * hands it to the platform and then sets the marks. After that runMenuCommand receives an item's
 * id and runs its handler from a table, or takes the id as an index into the font list. The item
 * tree in e.menuBar and the platform's menu are two copies of the same state, so marks are changed
 * through check(), which updates both.
 */
#include "shell/menu_bar.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_dialogs.h"
#include "engine/engine.h"
#include "interaction/input_dialog.h"
#include "shell/menu_settings.h"
#include "text/read_marks.h"

namespace tesmark {
namespace {

using platform::MenuItem;

MenuItem command(const char* label, int id) { return MenuItem{label, id, false, {}}; }
// The id is 0 because a popup is no command; the last field marks it as a popup even when it has
// no children yet.
MenuItem popup(std::string label, std::vector<MenuItem> children) {
  return MenuItem{std::move(label), 0, false, std::move(children), true};
}

// The installed fixed-pitch Japanese faces become font items 0, 1, ... before デフォルト.
std::vector<MenuItem> fontItems(Engine& e) {
  std::vector<MenuItem> items;
  for (size_t i = 0; i < e.menuBar->fonts.size(); ++i) {
    // The id of a font item is its index in the list, which runMenuCommand later uses to find the
    // face again.
    items.push_back(MenuItem{platform::sjisToUtf8(e.menuBar->fonts[i]), static_cast<int>(i), false, {}});
  }
  items.push_back(command("デフォルト", kCommandDefaultFont));
  return items;
}

std::vector<MenuItem> standardMenuBar(Engine& e) {
  return {
      popup("画面", {command("フルスクリーン", kCommandFullScreen), command("ウィンドウ", kCommandWindow)}),
      popup("フォント", fontItems(e)),
      popup("表示形式", {command("デフォルト", kCommandClickDefault), command("一ページごと", kCommandOnePage)}),
      popup("文字速度", {command("低速", kCommandTextSlow), command("普通", kCommandTextNormal),
                         command("高速", kCommandTextFast)}),
      popup("ボリューム", {command("オン", kCommandWaveOn), command("オフ", kCommandWaveOff),
                           command("ボリューム", kCommandVolume)}),
      command("選択肢まで進む", kCommandSkip),
      command("オートモード", kCommandAutoMode),
      popup("CD-DA", {command("演奏ドライブ選択", kCommandCdDrive),
                      popup("CD-DA再生", {command("オン", kCommandCdOn), command("オフ", kCommandCdOff)})}),
      command("バージョン情報", kCommandVersion),
      command("終了", kCommandExit),
  };
}

// Without `automode` the standard bar loses its auto mode item and the volume dialog item.
void removeAutoModeItems(std::vector<MenuItem>& bar) {
  // The standard bar has ten top-level items, which is where the limit comes from; the second test
  // covers the bar after it has become shorter.
  for (size_t i = 0; i < 10 && i < bar.size(); ++i) {
    if (!bar[i].isPopup() && bar[i].id == kCommandAutoMode) {
      bar.erase(bar.begin() + static_cast<std::ptrdiff_t>(i));
      // After the erase, index i holds the item that followed, and it is examined in this same
      // turn. The test stops the loop when the erased item was the last.
      if (i >= bar.size()) break;
    }
    auto& children = bar[i].children;
    // In the volume popup the items are on, off and volume, so the one to remove is at index 2.
    // Popups with fewer than three children are passed over.
    if (bar[i].isPopup() && children.size() > 2 && !children[2].isPopup() && children[2].id == kCommandVolume) {
      children.erase(children.begin() + 2);
    }
  }
}

// The define block's edits, in script order. Every insertion goes to the front of its menu,
// so the items of one menu read in the reverse order of their `insertmenu` commands.
std::vector<MenuItem> customMenuBar(Engine& e) {
  std::vector<MenuItem> bar;
  for (const MenuEdit& edit : e.menuBar->edits) {
    if (edit.kind == MenuEdit::Kind::Kill) {
      // The position counts in the bar as it stands at this point of the script, top level only.
      // One outside the bar is ignored.
      if (edit.position >= 0 && static_cast<size_t>(edit.position) < bar.size()) {
        bar.erase(bar.begin() + edit.position);
      }
      continue;
    }
    std::vector<MenuItem>* target = &bar;
    // Each level of depth goes into the first item of the menu reached so far. As insertions go to
    // the front, that is the popup added there last: depth 1 after inserting popups A and B means
    // inside B.
    for (int d = 0; d < edit.depth && target; ++d) {
      target = !target->empty() && target->front().isPopup() ? &target->front().children : nullptr;
    }
    if (!target) continue;  // no popup at that depth: nothing to insert into
    const std::string caption = platform::sjisToUtf8(edit.caption);
    MenuItem item;
    switch (edit.kind) {
      case MenuEdit::Kind::Insert: item = MenuItem{caption, edit.command, false, {}}; break;
      case MenuEdit::Kind::InsertFontPopup: item = popup(caption, fontItems(e)); break;
      case MenuEdit::Kind::InsertSubPopup: item = popup(caption, {}); break;
      // Kill was dealt with above and does not get here; the case keeps the switch complete.
      case MenuEdit::Kind::Kill: break;
    }
    target->insert(target->begin(), std::move(item));
  }
  return bar;
}

// Sets or clears the mark of every item with command `id` in the current bar (none: nothing).
void check(Engine& e, int id, bool on) {
  // The stored tree is updated first and tells whether the item exists; the platform is called
  // only for an item that does.
  if (platform::setMenuCheck(e.menuBar->items, id, on)) e.platform.dialogs().checkMenuItem(id, on);
}

void checkOneOf(Engine& e, std::initializer_list<int> group, int chosen) {
  // Visits the whole group, so exactly the chosen item stays marked whichever one was marked
  // before.
  for (int id : group) check(e, id, id == chosen);
}

void checkFont(Engine& e, int id) {
  // The old mark is cleared before the new one is set. In the other order, choosing the font
  // already in use would leave it without a mark.
  check(e, e.menuBar->checkedFont, false);
  e.menuBar->checkedFont = id;
  check(e, id, true);
}

// The check marks of the current settings.
void syncCheckMarks(Engine& e) {
  const bool full = e.platform.window().fullScreen();
  checkOneOf(e, {kCommandFullScreen, kCommandWindow}, full ? kCommandFullScreen : kCommandWindow);
  checkOneOf(e, {kCommandWaveOn, kCommandWaveOff}, waveOutput(e) ? kCommandWaveOn : kCommandWaveOff);
  checkOneOf(e, {kCommandReadSkipOn, kCommandReadSkipOff},
             e.text.kidokuMode ? kCommandReadSkipOn : kCommandReadSkipOff);
  checkOneOf(e, {kCommandCdOn, kCommandCdOff}, cdUse(e) ? kCommandCdOn : kCommandCdOff);
  checkOneOf(e, {kCommandOnePage, kCommandClickDefault},
             e.text.onePageAtATime ? kCommandOnePage : kCommandClickDefault);
  checkOneOf(e, {kCommandTextSlow, kCommandTextNormal, kCommandTextFast},
             kCommandTextSlow + std::clamp(e.text.menuSpeed, 0, 2));
  // The default item keeps the mark when the requested face is the default one or is not in the
  // menu's list.
  int font = kCommandDefaultFont;
  const auto& fonts = e.menuBar->fonts;
  if (e.text.requestedFace != e.text.defaultFace) {
    const auto found = std::find(fonts.begin(), fonts.end(), e.text.requestedFace);
    if (found != fonts.end()) font = static_cast<int>(found - fonts.begin());
  }
  e.menuBar->checkedFont = font;
  check(e, font, true);
}

// ---- The menu commands ----

void exitCommand(Engine& e) { e.platform.input().postMessage(platform::Message{platform::kMsgClose}); }

void defaultFontCommand(Engine& e) {
  e.text.requestedFace = e.text.defaultFace;
  checkFont(e, kCommandDefaultFont);
}

// With debug.314 the version item opens the variable editor: a variable number, then its value.
void versionCommand(Engine& e) {
  if (!e.debugFlag) {
    const std::string text = platform::sjisToUtf8(e.versionLines[0]) + "\n" + platform::sjisToUtf8(e.versionLines[1]);
    e.platform.dialogs().messageBox("バージョン情報", text, platform::MessageBoxKind::Ok,
                                    platform::MessageBoxIcon::Information);
    return;
  }
  const int variable = askNumber(e);
  // The value is asked for even when the variable number is out of range; the answer is then
  // dropped.
  const int value = askNumber(e);
  if (variable >= 0 && variable < kVariables) e.vars.num[variable] = value;  // no other check, no limits
}

void skipCommand(Engine& e) {
  if (skipAllowed(e)) e.input.skipMode = true;
}

void onePageCommand(Engine& e) {
  // While an automatic click time is set, the choice is ignored and the marks stay as they were.
  // The way back to the default has no such condition.
  if (e.text.autoclickTime != 0) return;
  checkOneOf(e, {kCommandOnePage, kCommandClickDefault}, kCommandOnePage);
  e.text.onePageAtATime = true;
}

void clickDefaultCommand(Engine& e) {
  checkOneOf(e, {kCommandOnePage, kCommandClickDefault}, kCommandClickDefault);
  e.text.onePageAtATime = false;
}

template <int Speed>
void textSpeedCommand(Engine& e) {
  e.text.menuSpeed = Speed;
  // The speed doubles as the offset from the slow item's id: 0 slow, 1 normal, 2 fast.
  checkOneOf(e, {kCommandTextSlow, kCommandTextNormal, kCommandTextFast}, kCommandTextSlow + Speed);
}

template <bool On>
void waveOutputCommand(Engine& e) {
  setWaveOutput(e, On);
  checkOneOf(e, {kCommandWaveOn, kCommandWaveOff}, On ? kCommandWaveOn : kCommandWaveOff);
}

void autoModeCommand(Engine& e) { e.input.autoMode = true; }

void cdOnCommand(Engine& e) {
  checkOneOf(e, {kCommandCdOn, kCommandCdOff}, kCommandCdOn);
  setCdUse(e, true);
}

void cdOffCommand(Engine& e) {
  setCdUse(e, false);
  checkOneOf(e, {kCommandCdOn, kCommandCdOff}, kCommandCdOff);
}

template <bool On>
void readSkipCommand(Engine& e) {
  e.text.kidokuMode = On;
  checkOneOf(e, {kCommandReadSkipOn, kCommandReadSkipOff}, On ? kCommandReadSkipOn : kCommandReadSkipOff);
}

void resetCommand(Engine& e) {
  const platform::Answer a = e.platform.dialogs().messageBox(
      "リセット確認", "リセットしますか？", platform::MessageBoxKind::YesNo, platform::MessageBoxIcon::Question);
  // Only raises a flag; nothing is reset inside the menu handler.
  if (a == platform::Answer::Yes) e.run.resetRequested = true;
}

void toggleFullScreenCommand(Engine& e) {
  if (e.caption.starts_with("ZEBU")) return;
  // Picks the opposite of the window's present state and posts it as a menu command, so the switch
  // is not made within this handler.
  const int next = e.platform.window().fullScreen() ? kCommandWindow : kCommandFullScreen;
  e.platform.input().postMessage(platform::Message{platform::kMsgCommand, next});
}

struct MenuCommand {
  int id;
  void (*run)(Engine&);
};

// Searched by id, so the order of the rows does not matter. An id listed here wins over a font
// item with the same number, so command ids have to stay clear of the font indexes.
const MenuCommand kMenuCommands[] = {
    {kCommandExit, exitCommand},
    {kCommandFullScreen, enterFullScreen},
    {kCommandWindow, leaveFullScreen},
    {kCommandDefaultFont, defaultFontCommand},
    {kCommandVersion, versionCommand},
    {kCommandSkip, skipCommand},
    {kCommandOnePage, onePageCommand},
    {kCommandClickDefault, clickDefaultCommand},
    {kCommandTextSlow, textSpeedCommand<0>},
    {kCommandTextNormal, textSpeedCommand<1>},
    {kCommandTextFast, textSpeedCommand<2>},
    {kCommandWaveOn, waveOutputCommand<true>},
    {kCommandWaveOff, waveOutputCommand<false>},
    {kCommandAutoMode, autoModeCommand},
    {kCommandCdDrive, cdDriveDialog},
    {kCommandCdOn, cdOnCommand},
    {kCommandCdOff, cdOffCommand},
    {kCommandVolume, volumeDialog},
    {kCommandReadSkipOn, readSkipCommand<true>},
    {kCommandReadSkipOff, readSkipCommand<false>},
    {kCommandReset, resetCommand},
    {kCommandToggleFullScreen, toggleFullScreenCommand},
};

}  // namespace

void installMenuBar(Engine& e) {
  MenuBarSettings& m = *e.menuBar;
  // Must come before the bar is built, since fontItems reads this list. Cutting it to
  // kMaxFontItems also bounds the ids that font items can have.
  m.fonts = e.platform.glyphs().fixedPitchFaces();
  if (m.fonts.size() > static_cast<size_t>(kMaxFontItems)) m.fonts.resize(kMaxFontItems);
  if (m.customised) {
    m.items = customMenuBar(e);
  } else {
    m.items = standardMenuBar(e);
    // Applies to the standard bar only; a bar defined by the script keeps whatever it inserted.
    if (!e.switches.autoModeAllowed) removeAutoModeItems(m.items);
  }
  // The marks follow after this call because check() addresses items of the bar that is now in
  // place.
  e.platform.dialogs().setMenuBar(m.items);
  syncCheckMarks(e);
  if (m.customised && e.caption.starts_with("ZEBU")) chooseZebuCdDrive(e);
}

void runMenuCommand(Engine& e, int id) {
  for (const MenuCommand& c : kMenuCommands) {
    if (c.id == id) {
      c.run(e);
      return;
    }
  }
  // No handler matched, so the id is tried as a font index: with three fonts, 0 to 2 choose a face
  // and any other number does nothing.
  const auto& fonts = e.menuBar->fonts;
  if (id < 0 || static_cast<size_t>(id) >= fonts.size()) return;
  e.text.requestedFace = fonts[id];
  checkFont(e, id);
}

void enterFullScreen(Engine& e) {
  if (!e.platform.window().fullScreen()) e.platform.window().setFullScreen(true);
  const bool full = e.platform.window().fullScreen();  // a refused switch leaves the window as it was
  checkOneOf(e, {kCommandFullScreen, kCommandWindow}, full ? kCommandFullScreen : kCommandWindow);
}

void leaveFullScreen(Engine& e) {
  if (e.platform.window().fullScreen()) e.platform.window().setFullScreen(false);
  // The state is read back rather than assumed, so the mark shows what the window really did.
  const bool full = e.platform.window().fullScreen();
  checkOneOf(e, {kCommandFullScreen, kCommandWindow}, full ? kCommandFullScreen : kCommandWindow);
}

}  // namespace tesmark
