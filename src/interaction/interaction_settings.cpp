// The define block's settings of the button waits, the selections and the right-click menu.
#include "interaction/interaction_settings.h"

#include <utility>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// With this flag set, a button wait that times out answers kButtonTimeoutWheel (-5) instead of
// kButtonWheelAway (-2).
void usewheelCommand(Engine& e) { e.buttons->usewheel = true; }
void useescspcCommand(Engine& e) { e.buttons->useescspc = true; }
void btnnowindoweraseCommand(Engine& e) { e.buttons->btnnowindowerase = true; }

void selectcolorCommand(Engine& e) {
  SelectionSettings& s = *e.selection;
  if (!readColourArgument(e, s.highlightColour)) reportError(e, "エラー", "selectcolorのパラメータが違います。");
  expectComma(e);
  if (!readColourArgument(e, s.normalColour)) reportError(e, "エラー", "selectcolorのパラメータが違います。");
}

// The array's size fixes how many strings the command takes, so a change to it must be matched by
// the signature in kCommands.
void selectvoiceCommand(Engine& e) {
  for (size_t i = 0; i < e.selection->voices.size(); ++i) {
    if (i > 0) expectComma(e);
    e.selection->voices[i] = readString(e);
  }
}

// Reads pairs of a text and an action word for as long as a comma follows, as in
// "Save",save,"Skip",skip, which gives two items. The list is built locally and moved in at the
// end, so a second rmenu replaces the first one's items instead of adding to them.
void rmenuCommand(Engine& e) {
  std::vector<RightClickItem> items;
  for (;;) {
    RightClickItem item;
    item.text = readString(e);
    expectComma(e);
    const std::optional<SystemAction> action = systemActionOfWord(readWord(e), ActionWords::Rmenu);
    // The size is tested before the push, so an item beyond kMaxRightClickItems is reported. The
    // dereference below relies on reportError not returning.
    if (!action || items.size() >= kMaxRightClickItems) {
      reportError(e, "エラー", "rmenu命令へのパラメータが間違っています。");
    }
    item.action = *action;
    items.push_back(std::move(item));
    // Peeking leaves the comma in place; expectComma is what consumes it.
    if (peekArgument(e) != ',') break;
    expectComma(e);
  }
  e.rightClick->items = std::move(items);
  e.rightClick->mode = RightClickMode::Menu;
}

// The right-click mode is a single value, so the last of rgosub, rmenu, rlookback and roff to run
// decides it. The label and the item list stay stored when another mode takes over.
void rgosubCommand(Engine& e) {
  e.rightClick->subroutineLabel = readLabel(e);
  e.rightClick->mode = RightClickMode::Subroutine;
}

void rlookbackCommand(Engine& e) { e.rightClick->mode = RightClickMode::Lookback; }
void roffCommand(Engine& e) { e.rightClick->mode = RightClickMode::Off; }

void menusetwindowCommand(Engine& e) {
  RightClickSettings& s = *e.rightClick;
  int32_t n[6];
  readNumbers(e, n);
  s.fontWidth = n[0];
  s.fontHeight = n[1];
  // The script gives the gap between characters, while the settings keep the distance from one
  // character to the next: a font of 26 by 26 with gaps 0 and 2 gives pitches 26 and 28, the same
  // as the start state.
  s.pitchX = n[0] + n[2];
  s.pitchY = n[1] + n[3];
  s.bold = n[4];
  s.shadow = n[5];
  // The tint is optional; without it the previous one stays.
  if (peekArgument(e) == ',') {
    expectComma(e);
    if (!readColourArgument(e, s.backdropTint)) reportError(e, "エラー", "menusetwindowのパラメータが違います。");
  }
}

void menuselectcolorCommand(Engine& e) {
  RightClickSettings& s = *e.rightClick;
  // The order here is the order of the script's arguments: highlighted, normal, empty slot.
  uint32_t* colours[] = {&s.highlightColour, &s.normalColour, &s.emptySlotColour};
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) expectComma(e);
    if (!readColourArgument(e, *colours[i])) reportError(e, "エラー", "menuselectcolorのパラメータが違います。");
  }
}

void menuselectvoiceCommand(Engine& e) {
  for (size_t i = 0; i < e.rightClick->voices.size(); ++i) {
    if (i > 0) expectComma(e);
    e.rightClick->voices[i] = readString(e);
  }
}

void modeSayaCommand(Engine& e) { e.rightClick->modeSaya = true; }

const CommandEntry kCommands[] = {
    {"rgosub", rgosubCommand, true, "l"},
    {"usewheel", usewheelCommand, true, ""},
    {"useescspc", useescspcCommand, true, ""},
    {"mode_saya", modeSayaCommand, true, ""},
    {"btnnowindowerase", btnnowindoweraseCommand, true, ""},
    {"selectcolor", selectcolorCommand, true, "--"},
    {"menuselectcolor", menuselectcolorCommand, true, "---"},
    {"selectvoice", selectvoiceCommand, true, "sss"},
    {"menuselectvoice", menuselectvoiceCommand, true, "7s"},
    {"rlookback", rlookbackCommand, true, ""},
    {"roff", roffCommand, true, ""},
    {"rmenu", rmenuCommand, true, "-*"},
    {"menusetwindow", menusetwindowCommand, true, "-*"},
};

}  // namespace

// Looks a word up for one of the two commands. A word that exists but belongs to the other command
// gives nullopt just like an unknown one: "savedlg" asked for with ActionWords::Rmenu finds its
// row, fails the flag and falls through to the end.
std::optional<SystemAction> systemActionOfWord(std::string_view word, ActionWords of) {
  // `savedlg` and `loaddlg` belong to `systemcall` only, `lookback2` to `rmenu` only.
  static constexpr struct {
    std::string_view word;
    SystemAction action;
    bool rmenu, systemcall;
  } kWords[] = {
      {"lookback", SystemAction::Lookback, true, true},       {"windowerase", SystemAction::WindowErase, true, true},
      {"load", SystemAction::Load, true, true},               {"save", SystemAction::Save, true, true},
      {"reset", SystemAction::Reset, true, true},             {"skip", SystemAction::Skip, true, true},
      {"savedlg", SystemAction::SaveDialog, false, true},     {"loaddlg", SystemAction::LoadDialog, false, true},
      {"lookback2", SystemAction::Lookback2, true, false},    {"resetdlg", SystemAction::ResetDialog, true, true},
  };
  for (const auto& w : kWords) {
    if (w.word == word && (of == ActionWords::Rmenu ? w.rmenu : w.systemcall)) return w.action;
  }
  return std::nullopt;
}

std::span<const CommandEntry> interactionSettingCommands() { return kCommands; }

// Puts the selection settings back as a whole but the right-click settings field by field, because
// some of those must survive. A field added to RightClickSettings keeps its value across a reset
// unless it is also listed here.
void resetInteractionSettings(Engine& e) {
  *e.selection = SelectionSettings{};
  RightClickSettings& r = *e.rightClick;
  // Applies until a script picks another mode with one of the right-click commands.
  r.mode = RightClickMode::WindowErase;
  r.fontWidth = r.fontHeight = 26;
  r.pitchX = 26;
  r.pitchY = 28;
  r.backdropTint = 0x999999;
  r.highlightColour = 0xFFFFFF;
  r.normalColour = 0xAAAAAA;
  r.emptySlotColour = 0x555599;
  // Clears entries 0 to 4 only, although menuselectvoice fills the whole array.
  for (int i = 0; i < 5; ++i) r.voices[i].clear();  // the yes and no voices stay
}

}  // namespace tesmark
