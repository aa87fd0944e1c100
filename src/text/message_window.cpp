/*
 * Types lines of script text into the message window cell by cell and keeps a text layer from
 * which the scene can be redrawn with that text. displayText brings the window up and runs a
 * LineTyper, which handles the markup, sends cells through drawCell to the screen, the layer and
 * the lookback history, and stops at waits in clickWait or a text subroutine. Later compositions
 * get the window background and the layer blended in by applyTextLayer. The parts share the
 * engine's TextState: the cursor, the colours, the layer, and the separate flags for a visible
 * window and a window in the scene.
 */
#include "text/message_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "persist/save_state.h"
#include "engine/errors.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "graphics/blend.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/text_draw.h"
#include "interaction/event_pump.h"
#include "interaction/wait_loop.h"
#include "interaction/waits.h"
#include "text/click_wait.h"
#include "text/lookback.h"

namespace tesmark {
namespace {

// Characters that may not end a line: （［｛「『
constexpr uint16_t kNoLineEnd[] = {0x8169, 0x816D, 0x816F, 0x8175, 0x8177};
// Characters that may not start a line: 、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』
constexpr uint16_t kNoLineStart[] = {0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8148, 0x8149,
                                     0x814A, 0x814B, 0x8152, 0x8153, 0x8154, 0x8155, 0x8158,
                                     0x815B, 0x816A, 0x816E, 0x8170, 0x8176, 0x8178};
// Counted in bytes, so at most 64 two-byte characters are examined.
constexpr size_t kKinsokuLookAhead = 128;

template <size_t N>
bool inList(const uint16_t (&list)[N], uint16_t c) {
  return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

// Gives -1 for anything but a hex digit, including the 0 that LineTyper::at returns past the end
// of a line.
int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = toLowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bounds are inclusive, so the largest right edge is the width less one. A rectangle wholly off
// the screen comes out inverted, which isEmpty detects: on a width of 640, 700 to 800 becomes 700
// to 639.
InclusiveRect screenClamped(const Engine& e, InclusiveRect r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, e.screenWidth - 1);
  r.bottom = std::min(r.bottom, e.screenHeight - 1);
  return r;
}

bool isEmpty(const InclusiveRect& r) { return r.right < r.left || r.bottom < r.top; }

InclusiveRect windowRect(const Engine& e) {
  const MessageWindow& w = e.text.window;
  return InclusiveRect{w.windowLeft, w.windowTop, w.windowRight, w.windowBottom};
}

void showWithWindowEffect(Engine& e, const InclusiveRect& area) {
  const EffectEntry& fx = e.effects.windowEffect;
  runEffect(e, fx.number, fx.duration, fx.image, area);
}

// Must run before the coverage is indexed. A change of screen size zeroes the coverage, so text
// held in the layer is lost with it; at an unchanged size nothing happens.
void ensureLayer(Engine& e) {
  TextLayer& layer = e.text.layer;
  if (layer.width == e.screenWidth && layer.height == e.screenHeight) return;
  layer.width = e.screenWidth;
  layer.height = e.screenHeight;
  layer.coverage.assign(static_cast<size_t>(layer.width) * layer.height, 0);
}

// Coverage and colours are cleared together because applyTextLayer adds the stored colour without
// multiplying it by coverage again.
void clearLayer(Engine& e) {
  ensureLayer(e);
  std::fill(e.text.layer.coverage.begin(), e.text.layer.coverage.end(), 0);
  Surface& colours = e.surfaces.textSurface;
  colours.fillRect(0, 0, colours.picture.width, colours.picture.height, 0);
}

// Shows the cell at (x, y), its shadow column included.
void presentCell(Engine& e, int x, int y) {
  const MessageWindow& w = e.text.window;
  platform::Rect cellRect{x, y, x + w.fontWidth + 1, y + w.fontHeight};
  cellRect.left = std::max(cellRect.left, 0);
  cellRect.top = std::max(cellRect.top, 0);
  cellRect.right = std::min(cellRect.right, e.screenWidth);
  cellRect.bottom = std::min(cellRect.bottom, e.screenHeight);
  if (!cellRect.empty()) e.platform.window().present(e.surfaces.screenSurface.view(), cellRect);
}

int cellX(const Engine& e) { return e.text.window.textLeft + e.text.cursor.column * e.text.window.pitchX; }
int cellY(const Engine& e) { return e.text.window.textTop + e.text.cursor.row * e.text.window.pitchY; }

// The per-cell delay: the cell's speed, cut short by a click or Ctrl, which then shows the rest
// of the text up to the next wait at once.
void cellDelay(Engine& e, uint32_t start) {
  TextState& t = e.text;
  // A text speed of -1 means the default for the speed chosen in the menu; zero or less after that
  // lookup draws without delay.
  const int speed = t.window.textSpeed == -1 ? t.defaultSpeed[t.menuSpeed] : t.window.textSpeed;
  if (speed <= 0) return;
  // Counted from before the cell was drawn, so drawing time is part of the delay: start 1000 and
  // speed 20 give 1021.
  const uint32_t deadline = start + static_cast<uint32_t>(speed) + 1;
  WaitSpec spec;
  spec.deadline = deadline;
  spec.beforePump = [&](WaitPass& p) {
    return t.showRest || e.input.skipMode || timeReached(p.now(), deadline);
  };
  spec.endsOn.leftRelease = true;
  spec.endsOn.ctrl = true;
  // Stays set for the following cells, whose delays then end at once, until LineTyper::waited
  // clears it after a click wait.
  if (runWait(e, spec) == WaitEnd::Input) t.showRest = true;
}

// After a cell: wraps when the characters that must stay together with the next no longer fit.
void kinsokuLookAhead(Engine& e, std::string_view rest) {
  // With 20 columns and the cursor at 19, a hold of 0 leaves room for one more cell. A hold of 1,
  // such as a character followed by a closing bracket, reaches 20, so both move to the next line
  // together.
  if (e.text.cursor.column + kinsokuHold(rest) >= e.text.window.columns) newLine(e);
}

// Hands a wait to the script's own routine: kind 0 is a line wait and 1 a page wait. The current
// script position is pushed as the place to return to, so it has to be read before jumpToLabel
// changes it, and so does the line-break test.
void callTextSubroutine(Engine& e, int kind) {
  TextState& t = e.text;
  t.textSubroutineKind = kind;
  t.inTextSubroutine = true;
  if (e.stack.depth > kStackSize - 1) {
    reportError(e, "スタックエラー", "textgosub処理のせいでスタックが溢れました。");
  }
  noteSavedParts(*e.saveState, saved::kStack);
  e.stack.entries[e.stack.depth++] = e.script.position;
  t.markEndedLine = e.script.data()[e.script.position] == '\n';
  e.saveState->savePointsOn = false;  // the routine's own statements are no save points
  jumpToLabel(e, t.textgosubLabel);
}

// One typed line: the walk over its bytes with the state local to the line.
class LineTyper {
 public:
  LineTyper(Engine& e, std::string_view line) : e_(e), t_(e.text), line_(line) {}

  void run() {
    for (;;) {
      const uint8_t c = at(i_);
      switch (c) {
        case 0:
          // A row that has just wrapped leaves the column at 0, so a line that exactly fills its
          // row does not produce an empty one.
          if (!pageCleared_ && t_.cursor.column != 0) newLine(e_);
          return;
        case ' ':
        case '\t':
          ++i_;
          continue;
        case '!':
          bang();
          continue;
        case '#':
          // A '#' without six hex digits is ordinary text and is drawn as a cell with the byte
          // after it.
          if (colourCode()) continue;
          break;
        case '/':
          if (at(i_ + 1) != 0) {
            reportError(e_, "エラー", "表示文中の、/の次は改行文字でなければなりません。");
          }
          // Ends the line without a line break, so the next displayed line continues on the same
          // row.
          return;
        case '<':
          if (openLink()) continue;
          break;
        case '>':
          closeLink();
          ++i_;
          continue;
        case '@':
          ++i_;
          if (!lineWait()) return;
          continue;
        case '\\':
          ++i_;
          if (!pageWait()) return;
          continue;
        case '_':
          // Holds for one cell: it stops the automatic wait that the next character might ask for.
          suppressClickstr_ = true;
          ++i_;
          continue;
        default:
          break;
      }
      if (at(i_ + 1) == 0) return;  // a lone last byte is not drawn
      if (!cell()) return;
    }
  }

 private:
  // Reading past the end gives 0, which run() takes as the end of the line, so the look-ahead in
  // the markup needs no length checks.
  uint8_t at(size_t i) const { return i < line_.size() ? static_cast<uint8_t>(line_[i]) : 0; }

  int32_t digitsAt(size_t& i) const {
    int32_t n = 0;
    while (isDigit(at(i))) n = n * 10 + (at(i++) - '0');
    return n;
  }

  // !w and !d followed by digits wait that long, !s with digits sets the text speed, so !s20 makes
  // it 20, and !sd returns to the default speed. In any other case just the '!' is skipped and
  // what follows is typed as text.
  void bang() {
    const uint8_t k = at(i_ + 1);
    size_t j = i_ + 2;
    if ((k == 'w' || k == 'd') && isDigit(at(j))) {
      const int32_t ms = digitsAt(j);
      i_ = j;
      timedWait(e_, static_cast<uint32_t>(ms), k == 'd');
    } else if (k == 's' && at(j) == 'd') {
      t_.window.textSpeed = -1;
      i_ = j + 1;
    } else if (k == 's' && isDigit(at(j))) {
      t_.window.textSpeed = digitsAt(j);
      i_ = j;
    } else {
      ++i_;  // a lone '!' is dropped
    }
  }

  // Neither the colour nor the position changes until all six digits are read, so a failed code
  // can still be drawn as text. For #FF8000 the result is red 255, green 128, blue 0, and it stays
  // in force for later lines.
  bool colourCode() {
    uint32_t rgb = 0;
    for (size_t k = 1; k <= 6; ++k) {
      const int v = hexValue(at(i_ + k));
      if (v < 0) return false;
      rgb = rgb << 4 | static_cast<uint32_t>(v);
    }
    t_.colour = Rgb{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
    i_ += 7;
    return true;
  }

  bool openLink() {
    size_t j = i_ + 1;
    if (!isDigit(at(j))) return false;
    const int32_t id = digitsAt(j);
    i_ = j;
    // The entry at linkCount is the open link and is counted when closeLink runs. Once the table
    // is full, the number is still consumed and the text still gets the link colour, but nothing
    // is stored.
    if (t_.linkCount < kMaxLinks) t_.links[t_.linkCount] = TextLink{id, cellX(e_), cellY(e_), 0};
    t_.inLink = true;
    return true;
  }

  void closeLink() {
    if (t_.linkCount < kMaxLinks) {
      t_.links[t_.linkCount].endX = cellX(e_);
      ++t_.linkCount;
    }
    t_.inLink = false;
  }

  // The cursor of a click wait goes where the next cell would.
  void placeCursor(int slot) {
    const ClickCursor& c = t_.cursors[slot];
    t_.cursorX = c.relative ? cellX(e_) + c.x : c.x;
    t_.cursorY = c.relative ? cellY(e_) + c.y : c.y;
  }

  // False when the rest of the line is abandoned.
  bool lineWait() {
    // With one page at a time, line waits pass at once; pageWait does not test that setting and
    // still stops.
    if (t_.onePageAtATime || t_.textMode == 0) return true;
    e_.run.waitKind = 0;
    if (e_.run.textSubroutine) {
      callTextSubroutine(e_, 0);
      // The rest of this line is left to the script: the routine returns to the pushed position.
      return false;
    }
    placeCursor(0);
    t_.activeCursor = 1;
    return waited(clickWait(e_, 1));
  }

  bool pageWait() {
    if (t_.textMode == 0) return true;
    e_.run.waitKind = 1;
    if (e_.run.textSubroutine) {
      callTextSubroutine(e_, 1);
      return false;
    }
    placeCursor(1);
    t_.activeCursor = 2;
    // After an interrupted wait the page stays as it was: it is neither completed in the history
    // nor cleared.
    if (!waited(clickWait(e_, 2))) return false;
    lookbackPageBreak(e_);
    clearPage(e_);
    pageCleared_ = true;
    return true;
  }

  bool waited(ClickWaitEnd end) {
    // Cleared however the wait ended, so the text after it is typed at normal speed again.
    t_.showRest = false;
    if (end == ClickWaitEnd::Finished) return true;
    e_.run.gameLoaded = false;
    return false;
  }

  // The order matters here. The column advances before the look-ahead, which may wrap, and the
  // automatic wait comes after that, so its cursor is placed where the next cell will really go.
  bool cell() {
    const std::string_view bytes = line_.substr(i_, 2);
    i_ += 2;
    const uint32_t start = e_.platform.clock().ticks();
    drawCell(e_, cellX(e_), cellY(e_), bytes, true, false);
    cellDelay(e_, start);
    ++t_.cursor.column;
    const std::string_view rest = line_.substr(std::min(i_, line_.size()));
    kinsokuLookAhead(e_, rest);
    const int wait = clickstrWait(e_, bytes, rest, suppressClickstr_);
    suppressClickstr_ = false;
    // Reset before the waits because pageWait sets it again when it clears the page.
    pageCleared_ = false;
    if (wait == 1) return lineWait();
    if (wait == 2) return pageWait();
    return true;
  }

  Engine& e_;
  TextState& t_;
  std::string_view line_;
  size_t i_ = 0;
  bool suppressClickstr_ = false;
  bool pageCleared_ = false;
};

}  // namespace

// Returns how many further characters must stay on the line with the first one in rest. For a
// plain character, a comma and another plain character, the comma may not start a line, so k
// becomes 1; nothing binds the third, and 1 is returned.
int kinsokuHold(std::string_view rest) {
  uint16_t chars[kKinsokuLookAhead / 2];
  size_t count = 0;
  const size_t limit = std::min(rest.size(), kKinsokuLookAhead);
  for (size_t i = 0; i < limit; ++i) {
    const uint8_t c = static_cast<uint8_t>(rest[i]);
    if (c == 0) break;
    // Single bytes, wait marks and other markup among them, are passed over, so two characters are
    // compared as neighbours even with a mark between them.
    if (isLeadByte(c) && i + 1 < rest.size()) {
      chars[count++] = static_cast<uint16_t>(c << 8 | static_cast<uint8_t>(rest[i + 1]));
      ++i;
    }
  }
  int k = 0;
  while (static_cast<size_t>(k) + 1 < count &&
         (inList(kNoLineEnd, chars[k]) || inList(kNoLineStart, chars[k + 1]))) {
    ++k;
  }
  return k;
}

InclusiveRect messageWindowArea(const Engine& e) {
  InclusiveRect r = windowRect(e);
  r.right += 2;
  r.bottom += 2;
  return screenClamped(e, r);
}

void displayText(Engine& e, std::string_view line) {
  // Text changes the lookback and may change colours, waits and anything a wait lets happen.
  noteSavedParts(*e.saveState, saved::kAll);
  // The sink receives the line even when the window lies wholly off the screen, in which case
  // nothing is typed and the line's waits do not happen.
  if (e.textSink) e.textSink(line);
  TextState& t = e.text;
  t.lineCells = static_cast<int>(line.size() / 2);
  if (isEmpty(screenClamped(e, windowRect(e)))) return;
  ensureLayer(e);
  if (!t.windowVisible) showWindowWithText(e);
  LineTyper(e, line).run();
}

TextStyle windowTextStyle(const Engine& e, Rgb colour) {
  const MessageWindow& w = e.text.window;
  return TextStyle{GlyphFont{e.text.currentFace, w.fontWidth, w.fontHeight, w.bold != 0, w.bold != 0}, colour,
                   w.shadow != 0};
}

void drawCell(Engine& e, int x, int y, std::string_view twoBytes, bool recordInLayer, bool lookbackColour) {
  TextState& t = e.text;
  const MessageWindow& w = t.window;
  Rgb colour = t.inLink ? t.linkColour : t.colour;
  if (lookbackColour) {
    const LookbackSettings& s = t.lookbackSettings;
    colour = Rgb{s.red, s.green, s.blue};
  }
  // This path, used for lookback pages, leaves no trace in the layer or the history, and its
  // caller tests the bounds.
  if (!recordInLayer) {
    drawTextCell(e, pixelsOf(e.surfaces.screenSurface), x, y, twoBytes, windowTextStyle(e, colour));
    presentCell(e, x, y);
    return;
  }
  if (t.textMode == 0) reportError(e, "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
  // The right and bottom limits are themselves refused: a 24-pixel cell at x = 616 on a 640-pixel
  // screen ends at 640 and is an error. That keeps a column free for the shadow that presentCell
  // includes.
  if (x < 0 || y < 0 || x + w.fontWidth >= e.screenWidth || y + w.fontHeight >= e.screenHeight ||
      x < w.windowLeft || y < w.windowTop || x + w.fontWidth >= w.windowRight || y + w.fontHeight >= w.windowBottom) {
    reportError(e, "エラー！", "文字がウィンドウからはみ出ました");
  }
  lookbackAppend(e, twoBytes[0], twoBytes[1]);
  drawLayerCell(e, x, y, twoBytes, colour);
}

// Draws the glyph on the screen, then stores the same glyph in the layer as coverage plus colour
// already multiplied by coverage. Values are replaced, not merged, so empty glyph pixels also wipe
// what an earlier cell left there.
void drawLayerCell(Engine& e, int x, int y, std::string_view twoBytes, Rgb colour) {
  TextState& t = e.text;
  const CellGlyph& glyph =
      drawTextCell(e, pixelsOf(e.surfaces.screenSurface), x, y, twoBytes, windowTextStyle(e, colour));
  ensureLayer(e);
  PixelTarget colours = pixelsOf(e.surfaces.textSurface);
  const int width = std::min(t.layer.width, colours.width), height = std::min(t.layer.height, colours.height);
  // At x = -3 the loop starts with glyph column 3, which lands on screen column 0, so the unsigned
  // pixel index below cannot wrap.
  const int i0 = std::max(0, -x), i1 = std::min(glyph.width, width - x);
  const int j0 = std::max(0, -y), j1 = std::min(glyph.height, height - y);
  for (int j = j0; j < j1; ++j) {
    const uint8_t* src = glyph.coverage.data() + static_cast<size_t>(j) * glyph.width;
    // Indexed from the row's start: a cell may begin left of the screen (a text button).
    uint8_t* cov = t.layer.coverage.data() + static_cast<size_t>(y + j) * t.layer.width;
    uint8_t* row = colours.row(y + j);
    for (int i = i0; i < i1; ++i) {
      const unsigned c = src[i];
      const size_t px = static_cast<size_t>(x + i);
      cov[px] = static_cast<uint8_t>(c);
      // Bytes are stored blue, green, red. A blue of 255 at coverage 128 is stored as 128.
      row[px * 3] = static_cast<uint8_t>(blend::div255(colour.b * c));
      row[px * 3 + 1] = static_cast<uint8_t>(blend::div255(colour.g * c));
      row[px * 3 + 2] = static_cast<uint8_t>(blend::div255(colour.r * c));
    }
  }
  presentCell(e, x, y);
}

void eraseLayerArea(Engine& e, const InclusiveRect& area) {
  ensureLayer(e);
  TextLayer& layer = e.text.layer;
  const InclusiveRect r = screenClamped(e, area);
  if (isEmpty(r)) return;
  for (int y = r.top; y <= r.bottom; ++y) {
    std::fill_n(layer.coverage.begin() + static_cast<ptrdiff_t>(y) * layer.width + r.left, r.right - r.left + 1,
                uint8_t{0});
  }
  // Recomposed after the coverage is zeroed, so the background replaces the text; the result is
  // copied to the screen surface but not presented here.
  composeScene(e, r);
  e.surfaces.screenSurface.copyFrom(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, e.surfaces.sceneSurface,
                                    r.left, r.top);
}

void showWindowWithText(Engine& e, bool instant) {
  TextState& t = e.text;
  // drawWindowBackground sets windowVisible, so the old value is taken before the scene is
  // composed. It decides whether the window effect plays or the area is simply redrawn.
  const bool visible = t.windowVisible;
  t.windowInScene = true;
  const InclusiveRect area = messageWindowArea(e);
  composeScene(e, area);
  if (visible || instant) {
    runEffect(e, 1, 0, "", area);
  } else {
    showWithWindowEffect(e, area);
  }
  t.windowVisible = true;
}

void newLine(Engine& e) {
  lookbackNewLine(e);
  TextCursor& c = e.text.cursor;
  c.column = 0;
  // With 3 rows the cursor may use rows 0 to 2, and the third break reports the error even if no
  // further cell follows.
  if (++c.row == e.text.window.rows) reportError(e, "エラー", "文字が枠をはみ出してしまいました。");
}

void clearPage(Engine& e) {
  TextState& t = e.text;
  t.cursor = TextCursor{};
  clearLayer(e);
  // A newly requested face takes effect here, at a page start, so one page does not mix faces.
  t.currentFace = t.requestedFace;
  if (!t.windowVisible) return;
  const InclusiveRect area = messageWindowArea(e);
  // The scene is composed without the window and the background is then laid on it once; a tint
  // multiplied in twice would come out too dark.
  t.windowInScene = false;
  composeScene(e, area);
  drawWindowBackground(e, area.left, area.top, area.right, area.bottom, e.surfaces.sceneSurface);
  runEffect(e, 1, 0, "", area);
  t.windowVisible = true;
  t.windowInScene = true;
}

void hideWindowAlways(Engine& e) {
  TextState& t = e.text;
  if (!t.windowVisible) return;
  // Both flags are cleared before composing, so the effect below reveals the scene without the
  // window.
  t.windowInScene = false;
  t.windowVisible = false;
  const InclusiveRect area = messageWindowArea(e);
  addDirtyRect(e, area.left, area.top, area.right, area.bottom);
  composeScene(e, area);
  showWithWindowEffect(e, area);
}

void hideWindow(Engine& e) {
  if (e.text.eraseMode != 0) hideWindowAlways(e);
}

void drawWindowBackground(Engine& e, int left, int top, int right, int bottom, Surface& target) {
  TextState& t = e.text;
  const InclusiveRect r = screenClamped(e, InclusiveRect{left, top, right, bottom});
  // Set even when the clipped area is empty: asking for the background counts as the window being
  // up.
  t.windowVisible = true;
  if (isEmpty(r) || target.empty()) return;
  const MessageWindow& w = t.window;
  if (w.backgroundColour == -1) {
    e.surfaces.windowImageSurface.drawOnto(target, r, w.windowLeft, w.windowTop, e.surfaces.size);
    return;
  }
  // Multiplying by white changes nothing, so a white window is fully transparent and the loop is
  // skipped.
  if ((w.backgroundColour & 0xFFFFFF) == 0xFFFFFF) return;
  PixelTarget px = pixelsOf(target);
  const int lastX = std::min(r.right, px.width - 1), lastY = std::min(r.bottom, px.height - 1);
  // Without this, a target narrower than the area would make the byte count zero or negative, and
  // a negative one turns huge as size_t.
  if (lastX < r.left) return;
  // The tint repeated along a row, so that each row is one multiply over plain bytes.
  const size_t bytes = static_cast<size_t>(lastX - r.left + 1) * 3;
  std::vector<uint8_t> tint(bytes);
  for (size_t i = 0; i < bytes; i += 3) {
    tint[i] = static_cast<uint8_t>(w.backgroundColour);
    tint[i + 1] = static_cast<uint8_t>(w.backgroundColour >> 8);
    tint[i + 2] = static_cast<uint8_t>(w.backgroundColour >> 16);
  }
  for (int y = r.top; y <= lastY; ++y) {
    uint8_t* p = px.row(y) + static_cast<size_t>(r.left) * 3;
    // In 16-bit lanes (the product and the rounding fit), so the loop vectorises.
    for (size_t i = 0; i < bytes; ++i) {
      // The sum divides by 255 without a division: 200 times 128 is 25600, plus 1 plus 100 gives
      // 25701, and shifting by 8 leaves 100.
      uint16_t x = static_cast<uint16_t>(p[i] * tint[i]);
      p[i] = static_cast<uint8_t>(static_cast<uint16_t>(x + 1 + (x >> 8)) >> 8);
    }
  }
}

// Sets both faces, so the default applies at once instead of waiting for clearPage.
void applyDefaultFont(Engine& e) {
  e.text.requestedFace = e.text.defaultFace;
  e.text.currentFace = e.text.defaultFace;
}

bool windowInScene(const Engine& e) { return e.text.windowInScene; }

// Blends the part of the window inside area into the scene: background first, then the text from
// the layer. In text mode 0 neither is drawn, and while the lookback is active just the background
// is.
void applyTextLayer(Engine& e, const InclusiveRect& area) {
  TextState& t = e.text;
  if (t.textMode == 0) return;
  const InclusiveRect win = windowRect(e);
  InclusiveRect r{std::max(area.left, win.left), std::max(area.top, win.top), std::min(area.right, win.right),
                  std::min(area.bottom, win.bottom)};
  r = screenClamped(e, r);
  if (isEmpty(r)) return;
  Surface& scene = e.surfaces.sceneSurface;
  drawWindowBackground(e, r.left, r.top, r.right, r.bottom, scene);
  if (t.lookbackSettings.active || scene.empty()) return;
  ensureLayer(e);
  PixelTarget dst = pixelsOf(scene);
  PixelTarget colours = pixelsOf(e.surfaces.textSurface);
  const bool shadow = t.window.shadow != 0;
  const int right = std::min({r.right, dst.width - 1, colours.width - 1});
  const int bottom = std::min({r.bottom, dst.height - 1, colours.height - 1});
  for (int y = r.top; y <= bottom; ++y) {
    const uint8_t* cov = t.layer.coverage.data() + static_cast<size_t>(y) * t.layer.width;
    const uint8_t* col = colours.row(y);
    uint8_t* row = dst.row(y);
    for (int x = r.left; x <= right; ++x) {
      const unsigned c = cov[x];
      // The shadow is the coverage of the pixel to the left, which puts it one column to the right
      // of the text.
      const unsigned left = shadow && x > 0 ? cov[x - 1] : 0;
      if (c == 0 && left == 0) continue;
      uint8_t* p = row + static_cast<size_t>(x) * 3;
      const uint8_t* q = col + static_cast<size_t>(x) * 3;
      for (int k = 0; k < 3; ++k) {
        // The shadow darkens the background first, then the text covers it: a background of 255
        // with left 51 drops to 204. The stored colour already includes its coverage, so it is
        // simply added, and the limit of 255 catches rounding.
        const unsigned d = left ? blend::div255(p[k] * (255 - left)) : p[k];
        p[k] = static_cast<uint8_t>(std::min(255u, blend::div255(d * (255 - c)) + q[k]));
      }
    }
  }
}

// Returns the window and text state to their defaults, with the window spanning the screen.
// Nothing is composed or presented here, so the screen keeps its pixels until the next redraw. The
// lookback history is left alone.
void resetMessageWindow(Engine& e) {
  TextState& t = e.text;
  t.window = MessageWindow{};
  t.window.windowRight = e.screenWidth;
  t.window.windowBottom = e.screenHeight;
  e.surfaces.windowImageSurface.releasePicture();
  t.colour = Rgb{255, 255, 255};
  t.inLink = false;
  t.linkCount = 0;
  t.textMode = 1;
  t.eraseMode = 1;
  t.windowVisible = false;
  t.windowInScene = false;
  t.showRest = false;
  t.cursor = TextCursor{};
  clearLayer(e);
  t.currentFace = t.requestedFace;
}

}  // namespace tesmark
