// Click waits, the commands of the click cursors, voices, automatic waits, auto mode, skip
// mode, read marks and the text subroutine.
#include "text/click_wait.h"

#include <algorithm>

#include "audio/sound.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "graphics/image_loader.h"
#include "interaction/event_pump.h"
#include "interaction/system_menu.h"
#include "interaction/wait_loop.h"
#include "persist/read_marks_file.h"
#include "persist/saves.h"
#include "text/lookback.h"
#include "text/message_window.h"
#include "text/read_marks.h"

namespace tesmark {
namespace {

// Entry i names the picture of cursor i, which a wait shows when its kind is i + 1; kind 0 shows
// no cursor.
constexpr std::string_view kDefaultCursor[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};
constexpr uint32_t kGlobalWriteAfterMs = 1000;
constexpr uint32_t kVoicePollMs = 10;

// The cursor on the screen during a wait: the screen under it saved, its cells advanced.
class CursorView {
 public:
  // The screen under the cursor must be copied before the first draw(), or restore() would put the
  // cursor back instead of the background. The copy is one pixel wider and higher than a cell, and
  // restore() and present() use the same w_ + 1 by h_ + 1 area, so the three must change together.
  CursorView(Engine& e, int kind) : e_(e), shown_(kind != 0) {
    if (!shown_) return;
    Surface& pic = e.surfaces.cursorSurface[kind - 1];
    pic_ = &pic;
    x_ = e.text.cursorX;
    y_ = e.text.cursorY;
    w_ = pic.empty() ? 0 : pic.cellWidth();
    h_ = pic.pictureHeight();
    Surface& backup = e.surfaces.cursorBackupSurface;
    backup.createPicture(w_ + 1, h_ + 1);
    backup.copyFrom(0, 0, w_ + 1, h_ + 1, e.surfaces.screenSurface, x_, y_);
    // The cell timer is the picture's own (set at its load and at each advance): it runs on
    // across waits, so a wait shows each cell when it is due rather than one duration later.
    draw();
  }

  // The moment of the next cell, when the picture has cells to step through.
  std::optional<uint32_t> nextAdvance() const {
    // No due time means no animation: no cursor, no picture, a single cell, or loop mode 3. tick()
    // relies on this test, so past it pic_ is set and there are at least two cells.
    if (!shown_ || pic_->empty() || pic_->cellCount < 2 || pic_->loopMode == 3) return std::nullopt;
    // A cell stays until its duration has fully passed: shown at 1000 with a duration of 100, it
    // is due at 1101. Zero or negative durations still leave 1 ms between steps.
    return pic_->lastAdvance + static_cast<uint32_t>(std::max(cellDuration(), 0)) + 1;
  }

  // Moves at most one cell per call, however late the call comes; cells missed during a long pause
  // are not caught up.
  void tick(uint32_t now) {
    const std::optional<uint32_t> due = nextAdvance();
    if (!due || !timeReached(now, *due)) return;
    Surface& p = *pic_;
    const int last = p.cellCount - 1;
    bool moved = true;
    switch (p.loopMode) {
      case 1:
        if (p.cell < last) ++p.cell; else moved = false;
        break;
      case 2:
        // Runs back and forth by turning the step round before it would leave the range: with
        // three cells and a step of 1 the order is 0, 1, 2, 1, 0, 1.
        if (p.cell + p.cellStep < 0 || p.cell + p.cellStep > last) p.cellStep = -p.cellStep;
        p.cell += p.cellStep;
        break;
      default:
        p.cell = p.cell >= last ? 0 : p.cell + 1;
        break;
    }
    // Set even when mode 1 rests on its last cell; otherwise the due time would stay in the past
    // and the wait would be asked to wake at once on every pass.
    p.lastAdvance = now;
    if (moved) {
      // The old cell is taken off first, so that its pixels don't show through where the new cell
      // leaves the screen uncovered.
      restore();
      draw();
    }
  }

  void restore() {
    if (!shown_) return;
    e_.surfaces.screenSurface.copyFrom(x_, y_, w_ + 1, h_ + 1, e_.surfaces.cursorBackupSurface, 0, 0);
    present();
  }

 private:
  int32_t cellDuration() const {
    const Surface& p = *pic_;
    if (p.cellWait == kCellWaitList) {
      // A cell without an entry in the list counts as duration 0, so it is replaced after 1 ms.
      return p.cell >= 0 && static_cast<size_t>(p.cell) < p.cellWaits.size() ? p.cellWaits[p.cell] : 0;
    }
    return p.cellWait;
  }

  void draw() {
    if (pic_->empty()) return;
    pic_->drawOnto(e_.surfaces.screenSurface, std::nullopt, x_, y_, e_.surfaces.size);
    present();
  }

  void present() {
    // Clipped to the screen, since a cursor may lie partly or wholly outside it; an empty
    // rectangle is not presented.
    platform::Rect r{std::max(x_, 0), std::max(y_, 0), std::min(x_ + w_ + 1, e_.screenWidth),
                     std::min(y_ + h_ + 1, e_.screenHeight)};
    if (!r.empty()) e_.platform.window().present(e_.surfaces.screenSurface.view(), r);
  }

  Engine& e_;
  bool shown_;
  Surface* pic_ = nullptr;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

// Auto mode's deadline: a fixed time, or a time per cell of the line just shown.
uint32_t autoDeadline(const Engine& e, uint32_t start) {
  const int32_t t = e.text.automodeTime;
  if (t >= 0) return start + static_cast<uint32_t>(t);
  // A negative setting is the time per cell: -100 with 20 cells gives 2000 ms after the start.
  // Widening to 64 bits first keeps the negation of the lowest 32-bit value from overflowing.
  return start + static_cast<uint32_t>(e.text.lineCells) * static_cast<uint32_t>(-static_cast<int64_t>(t));
}

bool inClickstr(const Engine& e, std::string_view cell) {
  const std::string& list = e.text.clickstr;
  if (cell.size() < 2) return false;
  // The list is compared in two-byte steps, so it has to consist of double-byte characters; a
  // single-byte one would shift all pairs after it.
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    if (list[i] == cell[0] && list[i + 1] == cell[1]) return true;
  }
  return false;
}

}  // namespace

// Sound holds the wait open. While a non-looping wave plays the deadline isn't looked at, and once
// it is reached a playing voice still delays the end. The deadline counts from the start of the
// wait, not from the end of the sound, so a sound that outlasts it adds no further pause. Both
// cases poll, as the end of a sound has no known time to wake at.
bool autoModeEnds(Engine& e, uint32_t start, WaitPass& p) {
  if (!e.input.autoMode) return false;
  const uint32_t now = p.now();
  const uint32_t deadline = autoDeadline(e, start);
  if (nonLoopingWavePlaying(e)) {
    p.wakeBy(now + kVoicePollMs);
  } else if (timeReached(now, deadline)) {
    if (!voiceChannelPlaying(e)) return true;
    p.wakeBy(now + kVoicePollMs);
  } else {
    p.wakeBy(deadline);
  }
  return false;
}

void GlobalDataWrite::pass(Engine& e, WaitPass& p) {
  if (written_) return;
  // The test is strict, so the wake time below adds 1: a wait begun at 5000 writes at 6001. The
  // unsigned difference stays right when the clock wraps round.
  if (p.now() - start_ > kGlobalWriteAfterMs) {
    written_ = true;
    writeGlobalData(e);  // kidoku.dat first, as at exit
  } else {
    p.wakeBy(start_ + kGlobalWriteAfterMs + 1);
  }
}

ClickWaitEnd clickWait(Engine& e, int kind, bool rightClickMenu) {
  TextState& t = e.text;
  InputState& in = e.input;
  e.run.subroutineEntered = false;
  pumpOneMessage(e);
  drainClickMessages(e);
  // Clicks latched before the wait are dropped, so only one made during it can end it.
  in.leftClicked = false;
  in.rightClicked = false;
  CursorView cursor(e, kind);
  const uint32_t start = e.platform.clock().ticks();
  GlobalDataWrite globalWrite(start);
  ClickWaitEnd end = ClickWaitEnd::Finished;
  bool autoclick = false;  // read afresh each pass, as every setting the wait looks at
  WaitSpec spec;
  // Holds the ends that need no input: a reset, auto mode and the automatic click. The reset comes
  // first, so nothing is written to disk for a run about to restart.
  spec.beforePump = [&](WaitPass& p) {
    autoclick = t.autoclickTime > 0;
    if (e.run.resetRequested) {
      end = ClickWaitEnd::Interrupted;
      return true;
    }
    globalWrite.pass(e, p);
    if (autoModeEnds(e, start, p)) return true;
    if (autoclick) {
      const uint32_t deadline = start + static_cast<uint32_t>(t.autoclickTime);
      if (timeReached(p.now(), deadline)) return true;
      p.wakeBy(deadline);
    }
    return false;
  };
  spec.afterPump = [&](WaitPass& p) {
    // With an automatic click set, mouse clicks, Ctrl, skip mode and the right-click menu are all
    // ignored; the wheel below still works.
    if (!autoclick) {
      if (in.leftClicked || ctrlSkipHeld(e)) {
        in.leftClicked = false;
        return true;
      }
      if (in.skipMode) return true;
      if (rightClickMenu && (in.rightClicked || keyHeld(e, platform::Key::Esc))) {
        // The press that opens the menu is used up first: Esc is released and the latch cleared,
        // so it can't act a second time.
        waitForEscRelease(e);
        in.rightClicked = false;
        // The right-click menu and the system screens; what they did decides whether the wait
        // goes on (the message window set waitKind for a subroutine's `return`).
        systemMenu(e, kRightClick);
        if (e.run.subroutineEntered || e.run.titleRequested || e.run.gameLoaded) {
          end = ClickWaitEnd::Interrupted;
          return true;
        }
      } else if (!rightClickMenu) {
        in.rightClicked = false;
      }
    }
    // For a wheel message windowProc stores the wheel movement in pointerX, so this tests the
    // direction of the turn and not a position.
    if (p.message() == platform::kMsgMouseWheel && in.pointerX > 0) showLookback(e);
    return false;
  };
  spec.afterTick = [&](WaitPass& p) {
    cursor.tick(p.now());
    if (std::optional<uint32_t> next = cursor.nextAdvance()) p.wakeBy(*next);
    return false;
  };
  runWait(e, spec);
  // An interrupted wait or one cut short by skip mode ends silently. Kind 2 plays the second
  // sound, kinds 0 and 1 the first.
  if (end == ClickWaitEnd::Finished && !in.skipMode) {
    const std::string& voice = t.clickVoice[kind == 2 ? 1 : 0];
    if (!voice.empty()) playInterfaceSound(e, voice);
  }
  cursor.restore();
  t.activeCursor = 0;
  return end;
}

void waitForEscRelease(Engine& e) { waitForRelease(e, {platform::Key::Esc}); }

// Returns 0 for no wait, otherwise 1 or 2. The scan of `rest` passes over single-byte characters
// up to the first double-byte one. If that is in the list too, the wait is left to it, so a run of
// such characters waits once, after the last. An `@` or `\` met earlier also gives 0, as the text
// has its own wait there. Stopping at the first double-byte character means its second byte is
// never mistaken for a `\`.
int clickstrWait(Engine& e, std::string_view cell, std::string_view rest, bool suppressed) {
  for (size_t i = 0; i < rest.size() && rest[i] != 0; ++i) {
    const uint8_t c = static_cast<uint8_t>(rest[i]);
    if (c == '@' || c == '\\') return 0;
    if (isLeadByte(c) && i + 1 < rest.size()) {
      if (inClickstr(e, rest.substr(i, 2))) return 0;
      break;
    }
  }
  if (suppressed || !inClickstr(e, cell)) return 0;
  const TextState& t = e.text;
  // With 10 rows and clickstrLines 2, rows below 8 give 1 and rows from 8 on give 2.
  return t.cursor.row < t.window.rows - t.clickstrLines ? 1 : 2;
}

void loadDefaultCursors(Engine& e) {
  const bool optional = e.images.optionalPictureLoad;
  e.images.optionalPictureLoad = true;  // a game without cursor pictures gets blank ones
  for (int i = 0; i < 2; ++i) {
    ClickCursor& c = e.text.cursors[i];
    c = ClickCursor{std::string(kDefaultCursor[i]), true, 0, 0};
    loadWithJpegFallback(e, e.surfaces.cursorSurface[i], c.name);
  }
  e.images.optionalPictureLoad = optional;
}

namespace {

// clickWait clears subroutineEntered itself but not gameLoaded; left set, it would interrupt a
// later wait as soon as its right-click menu closed.
void afterClick(Engine& e) {
  if (e.run.titleRequested) enterStartState(e);
  e.run.gameLoaded = false;
}

void clickCommand(Engine& e) {
  clickWait(e, 0, false);
  afterClick(e);
}

void clickposCommand(Engine& e) {
  const int x = numericTarget(e, "clickposの第一引数は数字変数です。");
  expectComma(e);
  const int y = numericTarget(e, "clickposの第ニ引数は数字変数です。");
  clickWait(e, 0, false);
  // The position comes from the last mouse button message. Space and Enter end the wait without
  // changing it, so the variables then receive the earlier position.
  e.vars.num[x] = e.input.clickX;
  e.vars.num[y] = e.input.clickY;
  e.vars.applyLimits();
  afterClick(e);
}

void setCursor(Engine& e, bool relative) {
  const int n = readNumber(e);
  // Must come before n is used as an index into the two cursors and their surfaces.
  if (n != 0 && n != 1) reportError(e, "エラー", "カーソルは０（通常）と１（クリック消去用）です。");
  expectComma(e);
  ClickCursor& c = e.text.cursors[n];
  c.name = readString(e);
  expectComma(e);
  c.x = readNumber(e);
  expectComma(e);
  c.y = readNumber(e);
  c.relative = relative;
  loadWithJpegFallback(e, e.surfaces.cursorSurface[n], c.name);
}

void setcursorCommand(Engine& e) { setCursor(e, true); }
void abssetcursorCommand(Engine& e) { setCursor(e, false); }

void clickstrCommand(Engine& e) {
  e.text.clickstr = readString(e);
  expectComma(e);
  e.text.clickstrLines = readNumber(e);
}

void linepageCommand(Engine& e) { e.run.linePage = true; }

void clickvoiceCommand(Engine& e) {
  e.text.clickVoice[0] = readString(e);
  expectComma(e);
  e.text.clickVoice[1] = readString(e);
}

void autoclickCommand(Engine& e) {
  const int ms = readNumber(e);
  e.text.autoclickTime = std::max(ms, 0);
  // Only a positive time switches this off; `autoclick 0` doesn't switch it on again.
  if (ms > 0) e.text.onePageAtATime = false;
}

void automodeTimeCommand(Engine& e) { e.text.automodeTime = readNumber(e); }

void skipoffCommand(Engine& e) {
  e.input.skipMode = false;
  e.input.autoMode = false;
}

void kidokuskipCommand(Engine& e) { loadReadMarks(e); }
void kidokumodeCommand(Engine& e) { e.text.kidokuMode = readNumber(e) != 0; }

void textgosubCommand(Engine& e) {
  e.text.textgosubLabel = readLabel(e);
  e.run.textSubroutine = true;
}

void texecCommand(Engine& e) {
  TextState& t = e.text;
  // Does nothing outside the text subroutine, and the flag cleared next makes a second call
  // harmless to the page.
  if (!t.inTextSubroutine) return;
  t.inTextSubroutine = false;
  if (t.textSubroutineKind == 1) {
    // The page goes to the lookback before clearPage removes it.
    lookbackPageBreak(e);
    clearPage(e);
  } else if (t.markEndedLine && t.cursor.column != 0) {
    newLine(e);
  }
}

void ispageCommand(Engine& e) {
  const int var = numericTarget(e, "ispageの引数は数字変数です。");
  // texec doesn't reset the kind, so after it this still answers for the last text subroutine.
  e.vars.num[var] = e.text.textSubroutineKind == 1 ? 1 : 0;
  e.vars.applyLimits();
}

const CommandEntry kCommands[] = {
    {"click", clickCommand},
    {"clickpos", clickposCommand},
    {"setcursor", setcursorCommand},
    {"abssetcursor", abssetcursorCommand},
    {"clickstr", clickstrCommand, true},
    {"linepage", linepageCommand, true},
    {"clickvoice", clickvoiceCommand, true},
    {"autoclick", autoclickCommand},
    {"automode_time", automodeTimeCommand, true},
    {"skipoff", skipoffCommand},
    {"kidokuskip", kidokuskipCommand, true},
    {"kidokumode", kidokumodeCommand},
    {"textgosub", textgosubCommand, true},
    {"texec", texecCommand},
    {"ispage", ispageCommand},
};

}  // namespace

std::span<const CommandEntry> clickWaitCommands() { return kCommands; }

}  // namespace tesmark
