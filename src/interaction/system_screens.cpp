/*
 * Runs the menu, the slot lists and the yes/no box as lists of text items drawn straight onto the
 * screen surface over a prepared backdrop. Each screen first shows its backdrop and title, then
 * builds the list, which copies the screen as it stands, and then waits for a choice. The message
 * text is set aside for the whole of a system action and put back at its end unless a loaded game
 * has replaced it. Choices travel as zero-based indexes with -1 for a cancel, while slots are
 * numbered from 1.
 */
#include "interaction/system_screens.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "audio/sound.h"
#include "engine/engine.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/text_draw.h"
#include "interaction/event_pump.h"
#include "interaction/interaction_settings.h"
#include "interaction/system_menu.h"
#include "interaction/wait_loop.h"
#include "persist/persist_settings.h"
#include "persist/saves.h"
#include "persist/slot_pictures.h"
#include "shell/window_proc.h"
#include "text/click_wait.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// These values index the `voices` array of the right-click settings, so their order must match the
// order there.
enum Voice { kOpen, kCancel, kHover, kDecision, kRefusal, kYes, kNo };

void playVoice(Engine& e, Voice v) {
  const std::string& name = e.rightClick->voices[v];
  if (!name.empty()) playInterfaceSound(e, name);
}

// Red sits in bits 16 to 23 and blue in the lowest byte: 0x555599 gives red 0x55, green 0x55, blue
// 0x99.
Rgb rgbOf(uint32_t c) {
  return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

TextStyle menuStyle(const Engine& e, Rgb colour) {
  const RightClickSettings& r = *e.rightClick;
  return TextStyle{GlyphFont{e.text.currentFace, r.fontWidth, r.fontHeight, r.bold != 0, r.bold != 0}, colour,
                   r.shadow != 0};
}

// Right and bottom are exclusive. The area is clipped to the screen first, so callers may pass
// boxes that hang over an edge, and one wholly outside presents nothing.
void presentArea(Engine& e, int left, int top, int right, int bottom) {
  platform::Rect area{std::max(left, 0), std::max(top, 0), std::min(right, e.screenWidth),
                      std::min(bottom, e.screenHeight)};
  if (!area.empty()) e.platform.window().present(e.surfaces.screenSurface.view(), area);
}

// Effect 1 with duration 0 is the instant one, and the missing area stands for the whole screen.
void showSceneAtOnce(Engine& e) {
  composeScene(e, std::nullopt);
  runEffect(e, 1, 0, "", std::nullopt);
}

// One entry of a system screen: its pieces of text and the box the pointer hovers it in.
struct ScreenItem {
  struct Piece {
    std::string text;  // Shift-JIS
    std::optional<uint32_t> colour;  // a colour of its own (the empty slot's dashes)
  };
  std::vector<Piece> pieces;
  int x = 0, y = 0;                          // where the text starts
  int left = 0, top = 0, right = 0, bottom = 0;  // the hover box, right and bottom exclusive
  bool selectable = true;
};

// The items of a system screen drawn over a backdrop kept aside, so that an item changing
// colour is drawn again on what lay under it.
class ScreenList {
 public:
  // The backdrop is copied before the first item is drawn. A title or question must therefore
  // already be on the screen surface, or redrawing an item could wipe part of it.
  ScreenList(Engine& e, std::vector<ScreenItem> items) : e_(e), items_(std::move(items)) {
    backdrop_.createPicture(e.screenWidth, e.screenHeight);
    backdrop_.copyFrom(0, 0, e.screenWidth, e.screenHeight, e.surfaces.screenSurface, 0, 0);
    for (size_t i = 0; i < items_.size(); ++i) draw(static_cast<int>(i), false);
  }
  int size() const { return static_cast<int>(items_.size()); }
  const ScreenItem& item(int i) const { return items_[static_cast<size_t>(i)]; }

  // The first item whose box holds the point wins; -1 means the point is on none.
  int at(int x, int y) const {
    for (int i = 0; i < size(); ++i) {
      const ScreenItem& it = item(i);
      if (x >= it.left && x < it.right && y >= it.top && y < it.bottom) return i;
    }
    return -1;
  }

  void draw(int i, bool highlighted) {
    const ScreenItem& it = item(i);
    const RightClickSettings& r = *e_.rightClick;
    Surface& screen = e_.surfaces.screenSurface;
    int cells = 0;
    for (const ScreenItem::Piece& p : it.pieces) cells += static_cast<int>(p.text.size() / 2);
    const int left = std::max(it.x, 0), top = std::max(it.y, 0);
    // The extra column holds the one-pixel shadow of the last cell: three cells at pitch 26 from x
    // = 100 restore up to 179, not 178. Without it, a shadow pixel would stay behind on each
    // redraw.
    const int right = std::min(it.x + cells * r.pitchX + 1, e_.screenWidth);
    const int bottom = std::min(it.y + r.pitchY, e_.screenHeight);
    if (right > left && bottom > top) screen.copyFrom(left, top, right - left, bottom - top, backdrop_, left, top);
    int x = it.x;
    for (const ScreenItem::Piece& p : it.pieces) {
      // The highlight overrides a piece's own colour, so the dashes of an empty slot light up
      // together with its label.
      const uint32_t colour = highlighted ? r.highlightColour : p.colour.value_or(r.normalColour);
      // drawTextLine returns the cells the pen passed, which places the next piece right after
      // this one: ten cells at pitch 26 move x by 260.
      x += drawTextLine(e_, pixelsOf(screen), x, it.y, p.text, menuStyle(e_, rgbOf(colour)), r.pitchX) * r.pitchX;
    }
    presentArea(e_, left, top, right, bottom);
  }

 private:
  Engine& e_;
  std::vector<ScreenItem> items_;
  Surface backdrop_;
};

// How a screen's wait behaves: which keys step between the items and what chooses one.
struct ListRules {
  bool sideways = false;  // Left/Up step back and Right/Down forward (the yes/no box)
  // At either end of the list, stepping goes round to the other end when set, and stays put
  // otherwise.
  bool wrap = true;
  bool tickAnimations = true;
  // Whether the item may be chosen; a refused one only plays the refusal voice.
  std::function<bool(int)> accept;
};

// The wait of a system screen: the hovered item follows the pointer and the arrow keys; a left
// click (or Enter) on an item chooses it, a right click or Esc cancels (-1), as does a reset
// request.
int runList(Engine& e, ScreenList& list, const ListRules& rules) {
  InputState& in = e.input;
  // A release or character left from the previous screen would otherwise choose an item here
  // before the player has seen the list.
  drainClickMessages(e);
  in.leftClicked = in.rightClicked = false;
  int hovered = -1;
  // Moving within the same item returns early, so the hover voice and the redraws come only on a
  // real change. A value of -1 takes the highlight away without a sound.
  auto hover = [&](int now) {
    if (now == hovered) return;
    if (now >= 0) playVoice(e, kHover);
    if (hovered >= 0) list.draw(hovered, false);
    if (now >= 0) list.draw(now, true);
    hovered = now;
  };
  {
    // An item already under the resting pointer is highlighted before any mouse move arrives.
    int x = 0, y = 0;
    e.platform.input().pointerPosition(x, y);
    hover(list.at(x, y));
  }
  int result = -1;
  KeyRepeat arrows(e.platform.clock().ticks());
  WaitSpec spec;
  spec.tickAnimations = rules.tickAnimations;
  // A reset request ends the wait with `result` still at -1, so callers see a cancel.
  spec.beforePump = [&](WaitPass&) { return e.run.resetRequested; };
  spec.afterPump = [&](WaitPass& p) {
    const bool back = keyHeld(e, platform::Key::Up) || (rules.sideways && keyHeld(e, platform::Key::Left));
    const bool forward = keyHeld(e, platform::Key::Down) || (rules.sideways && keyHeld(e, platform::Key::Right));
    if ((back || forward) && arrows.fire(p, true) && list.size() > 0) {
      // With nothing hovered, a step back starts at the last item and a step forward at the first.
      // With three items, forward from index 2 gives 3, which becomes 0 with wrap and 2 without.
      int target = hovered < 0 ? (back ? list.size() - 1 : 0) : hovered + (back ? -1 : 1);
      if (target < 0) target = rules.wrap ? list.size() - 1 : 0;
      if (target >= list.size()) target = rules.wrap ? 0 : list.size() - 1;
      hover(target);
    }
    // The pointer is looked up only when it has moved; otherwise a resting pointer would undo each
    // step made with the arrow keys.
    if (p.message() == platform::kMsgMouseMove) hover(list.at(in.pointerX, in.pointerY));
    if (in.leftClicked) {
      in.leftClicked = false;
      // A mouse click is judged by where it happened, even if the pointer has moved on since. A
      // click flag that came with another message keeps the item the arrow keys reached. A click
      // on no item chooses nothing, and the wait goes on.
      if (p.message() == platform::kMsgLButtonUp) hover(list.at(in.clickX, in.clickY));
      if (hovered >= 0 && list.item(hovered).selectable) {
        if (rules.accept && !rules.accept(hovered)) {
          playVoice(e, kRefusal);
          return false;
        }
        result = hovered;
        return true;
      }
    }
    if (in.rightClicked || keyHeld(e, platform::Key::Esc)) {
      // The key must be up before returning, or the same press would also cancel the screen or
      // wait behind this one.
      waitForEscRelease(e);
      in.rightClicked = false;
      playVoice(e, kCancel);
      return true;
    }
    return false;
  };
  runWait(e, spec);
  if (hovered >= 0) list.draw(hovered, false);
  return result;
}

// The message window shown without its text: the text layer set aside and put back.
class TextLayerAside {
 public:
  // Copies both the coverage and the colours, leaving the colour copy empty when there is no text
  // surface. Nothing is restored on destruction: the owner must call putBack, and may do so more
  // than once because the copies are kept.
  explicit TextLayerAside(Engine& e) : e_(e), coverage_(e.text.layer.coverage) {
    const Surface& text = e.surfaces.textSurface;
    if (!text.empty()) {
      colour_.createPicture(text.picture.width, text.picture.height);
      colour_.copyFrom(0, 0, text.picture.width, text.picture.height, text, 0, 0);
    }
  }
  // Clears the text layer (a screen replaces the text).
  void clear() {
    std::fill(e_.text.layer.coverage.begin(), e_.text.layer.coverage.end(), 0);
    Surface& text = e_.surfaces.textSurface;
    if (!text.empty()) text.fillRect(0, 0, text.picture.width, text.picture.height, 0);
  }
  void putBack() {
    e_.text.layer.coverage = coverage_;
    if (!colour_.empty()) {
      e_.surfaces.textSurface.copyFrom(0, 0, colour_.picture.width, colour_.picture.height, colour_, 0, 0);
    }
  }

 private:
  Engine& e_;
  std::vector<uint8_t> coverage_;
  Surface colour_;
};

// The backdrop of the yes/no box and the slot screens: the scene with the window but without
// its text, shown at once.
void windowWithoutText(Engine& e) {
  // The text goes back into its layer only after the scene has been shown, so the screen lacks it
  // until the next composition while the text itself is not lost.
  TextLayerAside aside(e);
  aside.clear();
  showSceneAtOnce(e);
  aside.putBack();
}

int cellsOf(std::string_view sjis) { return static_cast<int>(sjis.size() / 2); }

// Turns digits and spaces into two-byte Shift-JIS cells and passes other characters through. The
// digits run on from 0x82 0x4F, so '3' becomes 0x82 0x52.
std::string fullWidthDigits(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    if (c >= '0' && c <= '9') {
      out += '\x82';
      out += static_cast<char>(0x4F + (c - '0'));
    } else if (c == ' ') {
      out += "\x81\x40";
    } else {
      out += c;
    }
  }
  return out;
}

// The format is converted before the label goes in, because the label is already Shift-JIS. Only
// the first %s is replaced, and a percent sign inside the label has no effect.
std::string confirmation(std::string_view formatUtf8, const std::string& label) {
  std::string text = platform::utf8ToSjis(formatUtf8);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, label);
  return text;
}

// The scene without the window, multiplied by the menu's tint, shown at once.
void tintedBackdrop(Engine& e) {
  const RightClickSettings& r = *e.rightClick;
  const int w = e.screenWidth, h = e.screenHeight;
  // The window is out of the scene just for this one composition; the flag gets its former value
  // back, which may itself have been false.
  const bool inScene = e.text.windowInScene;
  e.text.windowInScene = false;
  composeScene(e, std::nullopt);
  e.text.windowInScene = inScene;
  Surface& screen = e.surfaces.screenSurface;
  // The scene is copied by hand instead of being shown through an effect, so the untinted picture
  // never appears on the way.
  screen.copyFrom(0, 0, w, h, e.surfaces.sceneSurface, 0, 0);
  // Rows hold three bytes a pixel with blue first, so x % 3 picks the matching tint byte. A tint
  // of 0xFF leaves a channel as it is, and 0x99 (153) turns 200 into 200 * 153 / 255 = 120.
  const uint8_t tint[3] = {static_cast<uint8_t>(r.backdropTint), static_cast<uint8_t>(r.backdropTint >> 8),
                           static_cast<uint8_t>(r.backdropTint >> 16)};  // blue, green, red
  for (int y = 0; y < h; ++y) {
    uint8_t* row = screen.picture.row(y);
    for (int x = 0; x < 3 * w; ++x) row[x] = static_cast<uint8_t>(row[x] * tint[x % 3] / 255);
  }
  presentArea(e, 0, 0, w, h);
}

// What follows the label of a slot with no save, on the slot screen and in the dialog.
std::string emptySlotDashes() { return platform::utf8ToSjis("－－－－－－－－－－－－"); }

enum class Backdrop { WindowWithoutText, MenuTint };

int askYesNo(Engine& e, std::string_view questionSjis, Backdrop backdrop);

}  // namespace

int yesNoBox(Engine& e, std::string_view questionSjis) { return askYesNo(e, questionSjis, Backdrop::WindowWithoutText); }

namespace {

// The question over a fresh backdrop: the window without its text, or the menu's tinted scene
// when the menu asks.
int askYesNo(Engine& e, std::string_view questionSjis, Backdrop backdrop) {
  // Asking a question ends skip mode, whatever the answer.
  e.input.skipMode = false;
  if (backdrop == Backdrop::MenuTint) {
    tintedBackdrop(e);
  } else {
    windowWithoutText(e);
  }
  const RightClickSettings& r = *e.rightClick;
  const int w = e.screenWidth, h = e.screenHeight;
  Surface& screen = e.surfaces.screenSurface;
  // Half the width of the question is subtracted to centre it: ten cells at pitch 26 give 10 * 2 *
  // 26 / 4 = 130, half of 260. A question too wide for the screen starts at 1.
  const int qx = std::max(1, w / 2 - cellsOf(questionSjis) * 2 * r.pitchX / 4);
  const int qy = h / 2 - r.pitchY;
  drawTextLine(e, pixelsOf(screen), qx, qy, questionSjis, menuStyle(e, e.text.colour), r.pitchX);
  presentArea(e, 0, qy, w, qy + r.pitchY);
  playVoice(e, kOpen);
  const int y = h / 2 + r.pitchY;
  // The first answer is padded with a full-width space to three cells, so both hover boxes are
  // three pitches wide. On a screen 640 wide at pitch 26 they span 216 to 294 and 372 to 450.
  std::vector<ScreenItem> items(2);
  items[0].pieces = {{platform::utf8ToSjis("はい　"), std::nullopt}};
  items[0].x = w / 2 - 4 * r.pitchX;
  items[1].pieces = {{platform::utf8ToSjis("いいえ"), std::nullopt}};
  items[1].x = w / 2 + 2 * r.pitchX;
  for (ScreenItem& it : items) {
    it.y = it.top = y;
    it.left = it.x;
    it.right = it.x + 3 * r.pitchX;
    it.bottom = y + r.pitchY;
  }
  ScreenList list(e, std::move(items));
  ListRules rules;
  rules.sideways = true;
  rules.wrap = false;
  const int chosen = runList(e, list, rules);
  // Three results leave here: 1 for yes, 0 for no, -1 for a cancel. A reset request counts as a
  // cancel even if an item was chosen.
  if (chosen < 0 || e.run.resetRequested) return -1;
  playVoice(e, chosen == 0 ? kYes : kNo);
  return chosen == 0 ? 1 : 0;
}

}  // namespace

// Builds the slot's word, its number and, when a save exists, its time, all in full-width cells.
// `exists` is set in either case; the dashes of an empty slot are left to the caller.
std::string slotLabel(Engine& e, int k, int slots, bool& exists) {
  std::string label = e.saves->slotWord;
  char number[8];
  // With ten or more slots, a single digit gets a leading space, which becomes a full-width one,
  // so slot 3 of 20 takes as many cells as slot 12.
  std::snprintf(number, sizeof number, slots > 9 && k < 10 ? " %d" : "%d", k);
  label += fullWidthDigits(number);
  const std::optional<platform::TimeOfDay> time = slotTime(e, k);
  exists = time.has_value();
  if (exists) {
    char stamp[32];
    // Each of the four parts is two digit cells and a character, so the stamp is twelve cells for
    // any time. slotScreen relies on this when it measures only the first slot. Minutes are padded
    // with a zero, the others with a space.
    std::snprintf(stamp, sizeof stamp, "%2d", time->month);
    label += fullWidthDigits(stamp) + platform::utf8ToSjis("月");
    std::snprintf(stamp, sizeof stamp, "%2d", time->day);
    label += fullWidthDigits(stamp) + platform::utf8ToSjis("日");
    std::snprintf(stamp, sizeof stamp, "%2d", time->hour);
    label += fullWidthDigits(stamp) + platform::utf8ToSjis("時");
    std::snprintf(stamp, sizeof stamp, "%02d", time->minute);
    label += fullWidthDigits(stamp) + platform::utf8ToSjis("分");
  }
  return label;
}

// True only when loadSlot reports success. A cancel, a save and the choice of an empty slot all
// give false, so the caller keeps its text.
bool saveLoadDialog(Engine& e, bool saving) {
  // The limit of 99 keeps slot numbers within the two digits that the labels allow for.
  const int slots = std::clamp(e.saves->savenumber, 0, 99);
  const std::string dashes = emptySlotDashes();
  platform::ListDialog d;
  d.captionUtf8 = saving ? "セーブメニュー" : "ロードメニュー";
  d.okLabelUtf8 = saving ? "セーブ" : "ロード";
  d.dropDown = false;
  std::vector<bool> exists;
  for (int k = 1; k <= slots; ++k) {
    bool found = false;
    const std::string label = slotLabel(e, k, slots, found);
    d.itemsUtf8.push_back(platform::sjisToUtf8(found ? label : label + dashes));
    exists.push_back(found);
    // Each slot's picture of its screen, or none (no save, or no readable picture beside it).
    DibPicture picture = found ? readSlotPicture(e, k) : DibPicture();
    d.pictures.push_back({picture.width, picture.height, picture.stride, std::move(picture.bits)});
  }
  const std::optional<int> chosen = e.platform.dialogs().chooseFromList(d);
  if (!chosen || *chosen < 0 || *chosen >= slots) return false;
  const int slot = *chosen + 1;
  if (saving) {
    saveToSlot(e, slot);
    return false;
  }
  if (!exists[static_cast<size_t>(*chosen)]) return false;  // nothing saved there: nothing to load
  return loadSlot(e, slot);
}

// Returns the zero-based row, or -1 for a cancel; the caller adds 1 to get the slot. `label` is
// written only when a row was chosen.
int slotScreen(Engine& e, bool save, std::string& label) {
  windowWithoutText(e);
  const RightClickSettings& r = *e.rightClick;
  const int w = e.screenWidth, h = e.screenHeight;
  const int slots = std::clamp(e.saves->savenumber, 0, 99);
  const std::string& title = save ? e.saves->saveTitle : e.saves->loadTitle;
  Surface& screen = e.surfaces.screenSurface;
  // The size is in bytes, two to a cell, so a quarter of bytes times pitch is half the width: 12
  // bytes at pitch 26 give 78, half of six cells.
  const int tx = std::max(1, w / 2 - static_cast<int>(title.size()) * r.pitchX / 4);
  const int ty = std::max(1, h / 2 - (slots / 2 + 1) * r.pitchY);
  drawTextLine(e, pixelsOf(screen), tx, ty, title, menuStyle(e, e.text.colour), r.pitchX);
  presentArea(e, 0, ty, w, ty + r.pitchY);

  const std::string dashes = emptySlotDashes();
  std::vector<ScreenItem> items;
  std::vector<std::string> labels;
  std::vector<bool> exists;
  for (int k = 1; k <= slots; ++k) {
    bool found = false;
    labels.push_back(slotLabel(e, k, slots, found));
    exists.push_back(found);
  }
  // The first slot stands for all of them in measuring the column. With no slots there is no first
  // label to read, so the length is 0.
  const int length = slots > 0 ? static_cast<int>(labels[0].size() + (exists[0] ? 0 : dashes.size())) : 0;
  const int x = std::max(1, w / 2 - length * r.pitchX / 4);
  // The first row lies two pitches below the title, leaving one row blank: ten slots at pitch 28
  // on a screen 480 high put the title at 72 and the first slot at 128. On a low screen both are
  // held at 1 or more.
  const int y0 = std::max(1, h / 2 - (slots / 2 - 1) * r.pitchY);
  for (int i = 0; i < slots; ++i) {
    ScreenItem it;
    it.pieces.push_back({labels[i], std::nullopt});
    if (!exists[i]) it.pieces.push_back({dashes, r.emptySlotColour});
    it.x = it.left = x;
    it.y = it.top = y0 + i * r.pitchY;
    it.bottom = it.top + r.pitchY;
    it.right = w / 2 + length * r.pitchX / 4 + 1;
    items.push_back(std::move(it));
  }
  ScreenList list(e, std::move(items));
  ListRules rules;
  // Loading refuses a slot without a save, and the list stays open; saving accepts every slot. The
  // cast turns the proxy that vector<bool> returns into a plain bool.
  if (!save) rules.accept = [&](int i) { return static_cast<bool>(exists[static_cast<size_t>(i)]); };
  const int chosen = runList(e, list, rules);
  if (chosen >= 0) label = labels[static_cast<size_t>(chosen)];
  return chosen;
}

int menuChoice(Engine& e) {
  const RightClickSettings& r = *e.rightClick;
  const int w = e.screenWidth, h = e.screenHeight;
  // With `mode_saya` sprites 0 to 9, the bars and the numbers stay out of the menu's backdrop.
  e.scene.rightMenuOpen = true;
  tintedBackdrop(e);
  e.scene.rightMenuOpen = false;
  playVoice(e, kOpen);

  const int n = static_cast<int>(r.items.size());
  size_t longest = 0;
  for (const RightClickItem& item : r.items) longest = std::max(longest, item.text.size());
  // Half the width of the longest item, from its bytes: 8 bytes at pitch 26 give 52. All items
  // start at the same left edge and share this box, so a short text is also hovered in the space
  // to its right.
  const int half = r.pitchX * static_cast<int>(longest) / 4;
  std::vector<ScreenItem> items;
  for (int i = 0; i < n; ++i) {
    ScreenItem it;
    it.pieces.push_back({r.items[static_cast<size_t>(i)].text, std::nullopt});
    it.x = it.left = w / 2 - half;
    it.right = w / 2 + half;
    // Item n / 2 has its top at mid-screen: of five items, the first starts two pitches above it
    // and the last two pitches below.
    it.y = it.top = h / 2 - (n / 2 - i) * r.pitchY;
    it.bottom = it.top + r.pitchY;
    items.push_back(std::move(it));
  }
  ScreenList list(e, std::move(items));
  ListRules rules;
  // A tick composes the scene without the tint, so an animated picture would break through the
  // menu's darkened backdrop.
  rules.tickAnimations = false;
  const int chosen = runList(e, list, rules);
  if (chosen >= 0) playVoice(e, kDecision);
  return chosen;
}

// A negative action opens the menu and runs the item chosen there; any other value is the action
// itself. The text layer is saved first because the menu clears it.
void runSystemAction(Engine& e, int action) {
  TextLayerAside aside(e);
  const bool fromMenu = action < 0;
  bool putBack = true;
  for (;;) {
    int a = action;
    if (fromMenu) {
      aside.clear();  // the menu replaces the text
      const int chosen = menuChoice(e);
      if (e.run.resetRequested) break;
      // A cancelled menu goes to the common end below, where the text returns and the scene is
      // shown again.
      if (chosen < 0) break;
      a = static_cast<int>(e.rightClick->items[static_cast<size_t>(chosen)].action);
    }
    // Only a declined reset question brings the menu back; every other action leaves the loop
    // after one round.
    bool again = false;
    switch (static_cast<SystemAction>(a)) {
      case SystemAction::WindowErase:
        // The menu emptied the text layer, so the text must return before the scene is composed.
        // An action called directly never cleared it.
        if (fromMenu) aside.putBack();
        showSceneAtOnce(e);
        hideWindowUntilClick(e);
        break;
      case SystemAction::Lookback:
        if (fromMenu) aside.putBack();
        showSceneAtOnce(e);
        showLookback(e);
        break;
      case SystemAction::Load:
        // Declining the question returns to the slot list, which is built anew; cancelling the
        // list ends the action. The breaks inside leave this inner loop, and the one after it
        // leaves the switch.
        for (;;) {
          std::string label;
          const int slot = slotScreen(e, false, label);
          if (slot < 0) break;
          const int answer = yesNoBox(e, confirmation("%sをロードします。よろしいですか？", label));
          if (answer == 1) {
            loadSlot(e, slot + 1);
            e.run.gameLoaded = true;
            putBack = false;  // the loaded game has its own (empty) page
            break;
          }
          if (e.run.resetRequested) break;
        }
        break;
      case SystemAction::Save:
        for (;;) {
          std::string label;
          const int slot = slotScreen(e, true, label);
          if (slot < 0) break;
          if (yesNoBox(e, confirmation("%sにセーブします。よろしいですか？", label)) == 1) {
            saveToSlot(e, slot + 1);
            break;
          }
          if (e.run.resetRequested) break;
        }
        break;
      case SystemAction::Reset:
        if (askYesNo(e, platform::utf8ToSjis("終了します。よろしいですか？"),
                     fromMenu ? Backdrop::MenuTint : Backdrop::WindowWithoutText) == 1) {
          stopAllSound(e, false);
          e.run.titleRequested = true;
        } else {
          // After a no or a cancel the menu opens again if the question came from it, but not when
          // a reset is pending, which has to reach the caller.
          again = fromMenu && !e.run.resetRequested;
        }
        break;
      case SystemAction::Skip:
        // Skip is only queued here as a command; it takes effect when a later pass pumps the
        // message.
        e.platform.input().postMessage(platform::Message{platform::kMsgCommand, kCommandSkip});
        break;
      case SystemAction::SaveDialog:
      case SystemAction::LoadDialog:
        if (saveLoadDialog(e, a == static_cast<int>(SystemAction::SaveDialog))) {
          e.run.gameLoaded = true;
          putBack = false;  // the loaded game has its own (empty) page
        }
        break;
      case SystemAction::ResetDialog:
        if (e.platform.dialogs().messageBox("タイトルに戻る", "タイトルに戻ります。よろしいですか？",
                                            platform::MessageBoxKind::YesNo,
                                            platform::MessageBoxIcon::Question) == platform::Answer::Yes) {
          stopAllSound(e, false);
          e.run.titleRequested = true;
        }
        break;
      default:  // 8 and any other code: the page emptied and the window out of the scene
        clearPage(e);
        e.text.windowInScene = false;
        e.text.windowVisible = false;
        break;
    }
    if (!again) break;
  }
  // The text goes back before the last composition, so the scene shown on leaving already includes
  // it.
  if (putBack) aside.putBack();
  showSceneAtOnce(e);
}

}  // namespace tesmark
