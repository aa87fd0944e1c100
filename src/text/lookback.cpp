// The lookback: recording shown text into one fixed history buffer, paging back through it in
// the message window, and the lookback commands.
#include "text/lookback.h"

#include <algorithm>
#include <cstring>

#include "audio/sound.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "interaction/event_pump.h"
#include "interaction/wait_loop.h"
#include "text/click_wait.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// The space fill covers all kLookbackSize bytes and the zero goes in the byte after them. No mark
// is written here, so a caller that wants the next page to be found must add one.
void fillSpaces(LookbackBuffer& b) {
  std::memset(b.text.data(), ' ', kLookbackSize);
  b.text[kLookbackSize] = 0;
  b.length = 0;
  b.pageMarked = false;
}

// Does no bounds check: lookbackPageBreak makes room first, either by pulling the length back to
// kLookbackSize - 1 or by emptying the buffer.
void writeMark(LookbackBuffer& b) {
  b.text[b.length++] = kLookbackPageMark;
  b.pageMarked = true;
}

}  // namespace

// A page with a large grid can outgrow the room left after the reset point; what does not fit
// in the 10000 bytes is dropped rather than written past the end.
void lookbackAppend(LookbackBuffer& b, bool recording, char first, char second) {
  // Both bytes go in or neither does, so a cell is not split at the end: at length 9999 the sum is
  // 10001, above 10000, and the cell is dropped.
  if (!recording || b.length + 2 > kLookbackSize) return;
  b.text[b.length++] = static_cast<uint8_t>(first);
  b.text[b.length++] = static_cast<uint8_t>(second);
  // New content reopens the page, so the next page break writes a mark again.
  b.pageMarked = false;
}

void lookbackNewLine(LookbackBuffer& b, bool recording) {
  if (!recording || b.length + 1 > kLookbackSize) return;
  b.text[b.length++] = kLookbackLineBreak;
  b.pageMarked = false;
}

void lookbackPageBreak(LookbackBuffer& b, bool recording) {
  if (!recording) return;
  // Breaks that follow each other with nothing recorded between them leave a single mark, so no
  // empty pages appear when paging back.
  if (!b.pageMarked) {
    if (b.length + 1 > kLookbackSize) b.length = kLookbackSize - 1;  // the mark always fits
    writeMark(b);
  }
  // Past the reset point the whole history goes, including the page just completed. The one mark
  // left at index 0 is the start boundary of the next page.
  if (b.length >= kLookbackResetAt) {
    fillSpaces(b);
    writeMark(b);
  }
}

void lookbackReset(LookbackBuffer& b, bool recording) {
  if (!recording) return;
  fillSpaces(b);
  // fillSpaces has just cleared pageMarked, so this call does write the opening mark, and the
  // buffer ends up with length 1.
  lookbackPageBreak(b, recording);
}

// Walks backwards counting marks: the k-th mark ends the page and the one before it starts it.
// With marks at 0 and 3 and a cell in bytes 1 and 2, k = 1 gives start 1 and end 3, while k = 2
// finds no further mark and returns false. Text after the last mark is the page still being
// written and is not part of k = 1. On false, start and end keep their old values.
bool lookbackPage(const LookbackBuffer& b, int k, int& start, int& end) {
  int marks = 0;
  int pageEnd = b.length;
  for (int i = b.length - 1; i >= 0; --i) {
    if (b.text[i] != kLookbackPageMark) continue;
    ++marks;
    if (marks == k) pageEnd = i;
    if (marks == k + 1) {
      start = i + 1;
      end = pageEnd;
      return true;
    }
  }
  return false;
}

void lookbackAppend(Engine& e, char first, char second) {
  lookbackAppend(e.text.lookback, e.text.lookbackSettings.recording, first, second);
}
void lookbackNewLine(Engine& e) { lookbackNewLine(e.text.lookback, e.text.lookbackSettings.recording); }
void lookbackPageBreak(Engine& e) { lookbackPageBreak(e.text.lookback, e.text.lookbackSettings.recording); }
void lookbackReset(Engine& e) { lookbackReset(e.text.lookback, e.text.lookbackSettings.recording); }

namespace {

bool pageExists(const Engine& e, int k) {
  int s = 0, t = 0;
  return lookbackPage(e.text.lookback, k, s, t);
}

// The lookback screen while it is up: the page shown and its two indicators.
class LookbackScreen {
 public:
  explicit LookbackScreen(Engine& e) : e_(e), s_(e.text.lookbackSettings) {
    // Sprites are used when both slots are set; if either is negative, the four pictures serve as
    // indicators and are loaded here.
    usesSprites_ = s_.olderSprite >= 0 && s_.newerSprite >= 0;
    if (!usesSprites_) {
      for (int i = 0; i < 4; ++i) {
        if (!s_.buttonNames[i].empty()) loadWithJpegFallback(e, e.surfaces.lookbackArrowSurface[i], s_.buttonNames[i]);
      }
    }
  }

  // Brings up the page numbered page_. The first showing takes the old window away and uses the
  // window effect, while a page turn redraws with effect 1 at duration 0. Since showLookback has
  // set the active flag, applyTextLayer paints just the window background, leaving room for the
  // history text.
  void show(bool first) {
    const InclusiveRect area = messageWindowArea(e_);
    if (first) hideWindow(e_);
    // hideWindow may have cleared this flag, and the window background is still wanted behind the
    // page.
    e_.text.windowInScene = true;
    if (usesSprites_) placeSprites();
    composeScene(e_, area);
    if (first) {
      const EffectEntry& fx = e_.effects.windowEffect;
      runEffect(e_, fx.number, fx.duration, fx.image, area);
    } else {
      runEffect(e_, 1, 0, "", area);
    }
    // Cells and arrow pictures are drawn straight on the screen surface and are not part of the
    // scene, so they come after the effect that shows the scene.
    drawPage();
    if (!usesSprites_) drawIndicators();
  }

  // Waits for the player; returns when the lookback is left.
  void run() {
    InputState& in = e_.input;
    // Drops clicks left over from before, which would otherwise turn a page or leave at once.
    in.leftClicked = in.rightClicked = false;
    KeyRepeat keys(e_.platform.clock().ticks());
    WaitSpec spec;
    spec.tickAnimations = false;
    spec.afterPump = [&](WaitPass& p) {
      if (p.message() == platform::kMsgMouseWheel) {
        if (in.pointerX > 0) {
          older();
        } else if (in.pointerX < 0 && !newer()) {
          return true;
        }
      }
      const bool up = keyHeld(e_, platform::Key::PageUp) || keyHeld(e_, platform::Key::Up);
      const bool down = keyHeld(e_, platform::Key::PageDown) || keyHeld(e_, platform::Key::Down);
      if (keys.fire(p, up || down)) {
        // Up wins when both directions are held. At the oldest page older() does nothing, whereas
        // asking for something newer than page 1 leaves the lookback.
        if (up) older();
        else if (!newer()) return true;
      }
      // Moving the pointer may change which arrow is highlighted; sprites have no highlighted form
      // here.
      if (p.message() == platform::kMsgMouseMove && !usesSprites_) drawIndicators();
      if (in.leftClicked) {
        in.leftClicked = false;
        // An indicator without a page to go to has an empty rectangle, so a click on its place
        // counts as a click elsewhere and leaves.
        if (over(olderRect())) older();
        else if (over(newerRect())) { if (!newer()) return true; }
        else return true;
      }
      if (in.rightClicked || keyHeld(e_, platform::Key::Esc)) {
        waitForEscRelease(e_);
        // Cleared after the Esc wait, so a right click made during that wait is dropped too.
        in.rightClicked = false;
        return true;
      }
      return false;
    };
    runWait(e_, spec);
  }

  void leave() {
    for (Surface& s : e_.surfaces.lookbackArrowSurface) s.releasePicture();
    // Must be cleared before the scene is composed, or applyTextLayer would leave out the current
    // page's text.
    s_.active = false;
    hideWindow(e_);
    e_.text.windowInScene = true;
    // The sprites are hidden before composing so that their rectangles join the window's in the
    // dirty area and disappear in the same effect.
    if (usesSprites_) {
      hideSprite(s_.olderSprite);
      hideSprite(s_.newerSprite);
    }
    const InclusiveRect area = messageWindowArea(e_);
    addDirtyRect(e_, area.left, area.top, area.right, area.bottom);
    composeScene(e_, e_.scene.dirty);
    const EffectEntry& fx = e_.effects.windowEffect;
    runEffect(e_, fx.number, fx.duration, fx.image, e_.scene.dirty);
  }

 private:
  void older() {
    if (!pageExists(e_, page_ + 1)) return;
    ++page_;
    turned();
  }

  bool newer() {
    if (page_ == 1) return false;
    --page_;
    turned();
    return true;
  }

  void turned() {
    if (!s_.voice.empty()) playInterfaceSound(e_, s_.voice);
    show(false);
  }

  // Draws the page on the text grid, testing for a line break where a cell begins and not at its
  // second byte. A cell outside the window or screen is skipped, but x still advances, so the
  // cells after it keep their places.
  void drawPage() {
    int start = 0, end = 0;
    if (!lookbackPage(e_.text.lookback, page_, start, end)) return;
    const MessageWindow& w = e_.text.window;
    const uint8_t* text = e_.text.lookback.text.data();
    int x = w.textLeft, y = w.textTop;
    for (int i = start; i < end;) {
      if (text[i] == kLookbackLineBreak) {
        x = w.textLeft;
        y += w.pitchY;
        ++i;
        continue;
      }
      if (i + 1 >= end) break;
      const bool inside = x >= w.windowLeft && y >= w.windowTop && x + w.fontWidth < w.windowRight &&
                          y + w.fontHeight < w.windowBottom && x >= 0 && y >= 0 &&
                          x + w.fontWidth < e_.screenWidth && y + w.fontHeight < e_.screenHeight;
      if (inside) {
        const char cell[2] = {static_cast<char>(text[i]), static_cast<char>(text[i + 1])};
        drawCell(e_, x, y, std::string_view(cell, 2), false, true);
      }
      x += w.pitchX;
      i += 2;
    }
  }

  // Places an arrow at the window's right edge, top or bottom. The normal picture's size also
  // serves for the highlighted one, so the clickable area does not change under the pointer.
  platform::Rect pictureRect(int normal, bool bottom) const {
    const Surface& pic = e_.surfaces.lookbackArrowSurface[normal];
    if (pic.empty()) return {};
    const MessageWindow& w = e_.text.window;
    const int width = pic.cellWidth(), height = pic.pictureHeight();
    const int left = w.windowRight - width;
    const int top = bottom ? w.windowBottom - height : w.windowTop;
    return {left, top, left + width, top + height};
  }

  platform::Rect spriteRect(int sprite) const {
    if (sprite < 0 || sprite > 255) return {};
    const SpriteSlot& slot = e_.scene.sprites[sprite];
    const Surface& pic = e_.surfaces.spriteSurface[sprite];
    if (pic.empty()) return {};
    return {slot.x, slot.y, slot.x + pic.cellWidth(), slot.y + pic.pictureHeight()};
  }

  // An empty rectangle stands for no older page: drawIndicator then draws nothing and over() is
  // false, so drawing and clicking agree.
  platform::Rect olderRect() const {
    if (!pageExists(e_, page_ + 1)) return {};
    return usesSprites_ ? spriteRect(s_.olderSprite) : pictureRect(1, false);
  }
  platform::Rect newerRect() const {
    if (page_ <= 1) return {};
    return usesSprites_ ? spriteRect(s_.newerSprite) : pictureRect(3, true);
  }

  bool over(const platform::Rect& r) const {
    const int x = e_.input.pointerX, y = e_.input.pointerY;
    return !r.empty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  }

  // The picture indices go in pairs: 0 and 1 are the older arrow, highlighted and normal, and 2
  // and 3 the newer one.
  void drawIndicator(const platform::Rect& r, int highlighted, int normal) {
    if (r.empty()) return;
    const Surface& pic = e_.surfaces.lookbackArrowSurface[over(r) ? highlighted : normal];
    if (pic.empty()) return;
    pic.drawOnto(e_.surfaces.screenSurface, std::nullopt, r.left, r.top, e_.surfaces.size);
    platform::Rect shown{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, e_.screenWidth),
                         std::min(r.bottom, e_.screenHeight)};
    if (!shown.empty()) e_.platform.window().present(e_.surfaces.screenSurface.view(), shown);
  }

  void drawIndicators() {
    drawIndicator(olderRect(), 0, 1);
    drawIndicator(newerRect(), 2, 3);
  }

  void setSprite(int sprite, bool visible) {
    if (sprite < 0 || sprite > 255) return;
    SpriteSlot& slot = e_.scene.sprites[sprite];
    slot.visible = visible ? 1 : 0;
    e_.surfaces.spriteSurface[sprite].cell = 0;
    const platform::Rect r = spriteRect(sprite);
    // spriteRect excludes its right and bottom edges while dirty rectangles include theirs, hence
    // the two subtractions.
    if (!r.empty()) addDirtyRect(e_, r.left, r.top, r.right - 1, r.bottom - 1);
  }

  void placeSprites() {
    setSprite(s_.olderSprite, pageExists(e_, page_ + 1));
    setSprite(s_.newerSprite, page_ > 1);
    // The sprites may stand outside the message window, whose area is all that show() composes, so
    // their own areas are refreshed separately.
    for (int sprite : {s_.olderSprite, s_.newerSprite}) {
      const platform::Rect r = spriteRect(sprite);
      if (r.empty()) continue;
      const InclusiveRect area{r.left, r.top, r.right - 1, r.bottom - 1};
      composeScene(e_, area);
      runEffect(e_, 1, 0, "", area);
    }
  }

  void hideSprite(int sprite) { setSprite(sprite, false); }

  Engine& e_;
  LookbackSettings& s_;
  bool usesSprites_ = false;
  int page_ = 1;
};

}  // namespace

int showLookback(Engine& e) {
  LookbackSettings& s = e.text.lookbackSettings;
  s.active = true;
  // A first page needs two marks, so text recorded without a completed page gives nothing to show.
  if (!pageExists(e, 1)) {
    // The refusal sound belongs to the system screens' interface sounds.
    s.active = false;
    return 0;
  }
  LookbackScreen screen(e);
  screen.show(true);
  screen.run();
  screen.leave();
  return 1;
}

namespace {

void lookbackonCommand(Engine& e) { e.text.lookbackSettings.recording = true; }
void lookbackoffCommand(Engine& e) { e.text.lookbackSettings.recording = false; }
// Goes through the recording flag: while recording is off the history stays as it is.
void lookbackflushCommand(Engine& e) { lookbackReset(e); }

void lookbackcolorCommand(Engine& e) {
  uint32_t rgb = 0;
  if (!readColourArgument(e, rgb)) reportError(e, "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。");
  LookbackSettings& s = e.text.lookbackSettings;
  s.red = static_cast<uint8_t>(rgb >> 16);
  s.green = static_cast<uint8_t>(rgb >> 8);
  s.blue = static_cast<uint8_t>(rgb);
}

void lookbackvoiceCommand(Engine& e) { e.text.lookbackSettings.voice = readString(e); }

// The four names are older highlighted, older normal, newer highlighted and newer normal. Setting
// both sprites to -1 makes the next lookback use these pictures.
void lookbackbuttonCommand(Engine& e) {
  LookbackSettings& s = e.text.lookbackSettings;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) expectComma(e);
    s.buttonNames[i] = readString(e);
  }
  s.olderSprite = s.newerSprite = -1;
}

// The picture names are kept, and they serve again if one of the two numbers is negative.
void lookbackspCommand(Engine& e) {
  LookbackSettings& s = e.text.lookbackSettings;
  s.olderSprite = readNumber(e);
  expectComma(e);
  s.newerSprite = readNumber(e);
}

const CommandEntry kCommands[] = {
    {"lookbackon", lookbackonCommand, false, ""},
    {"lookbackoff", lookbackoffCommand, false, ""},
    {"lookbackflush", lookbackflushCommand, false, ""},
    {"lookbackcolor", lookbackcolorCommand, true, "-"},
    {"lookbackvoice", lookbackvoiceCommand, true, "s"},
    {"lookbackbutton", lookbackbuttonCommand, true, "pppp"},
    {"lookbacksp", lookbackspCommand, true, "--"},
};

}  // namespace

std::span<const CommandEntry> lookbackCommands() { return kCommands; }

}  // namespace tesmark
