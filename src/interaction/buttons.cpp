// The button list, its commands, the button wait and the link wait.
#include "interaction/buttons.h"

#include <algorithm>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "interaction/button_state.h"
#include "interaction/event_pump.h"
#include "interaction/interaction_settings.h"
#include "interaction/selections.h"
#include "interaction/wait_loop.h"
#include "persist/saves.h"
#include "text/click_wait.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// The dirty area is taken by value, so the composition and the effect use the same rectangle even
// if the scene's own one changes between them.
void showDirtyInstantly(Engine& e) {
  const InclusiveRect area = e.scene.dirty;
  composeScene(e, area);
  runEffect(e, 1, 0, "", area);
}

void presentScreen(Engine& e, int left, int top, int width, int height) {
  // Cut to the screen, with the sums in 64 bits because script numbers may be near the 32-bit
  // limit. Left -10 with width 50 presents columns 0 up to, but not including, 40.
  platform::Rect r{std::max(left, 0), std::max(top, 0),
                   static_cast<int>(std::min<int64_t>(int64_t{left} + width, e.screenWidth)),
                   static_cast<int>(std::min<int64_t>(int64_t{top} + height, e.screenHeight))};
  if (!r.empty()) e.platform.window().present(e.surfaces.screenSurface.view(), r);
}

// A sprite button's sprite shown at `cell`, its rectangle marked for the next composition.
void showSpriteCell(Engine& e, int sprite, int cell) {
  // The number indexes both arrays without a check; the button commands have already passed it
  // through `checkSpriteNumber`. Showing a cell also makes a hidden sprite visible.
  SpriteSlot& slot = e.scene.sprites[sprite];
  Surface& s = e.surfaces.spriteSurface[sprite];
  slot.visible = 1;
  s.cell = cell;
  addSurfaceRect(e, s, slot.x, slot.y);
}

// Sprite kinds change the scene and recompose its dirty area, while an image button is pasted on
// the screen surface alone. `unhighlight` undoes each kind in the matching way, so the two
// switches have to be changed together.
void highlight(Engine& e, const Button& b) {
  ButtonState& st = *e.buttonState;
  switch (b.kind) {
    case ButtonKind::Extended:
      showSpriteCell(e, b.sprite, 1);
      // The default string runs first, so the button's own string takes effect on top of it.
      runButtonCommand(e, st.settings.defaultCommand);
      runButtonCommand(e, b.command);
      showDirtyInstantly(e);
      break;
    case ButtonKind::Sprite:
      showSpriteCell(e, b.sprite, 1);
      showDirtyInstantly(e);
      break;
    case ButtonKind::Image:
      // The scene surface is left untouched by this paste; `unhighlight` later copies the same
      // rectangle back from it.
      e.surfaces.screenSurface.copyFrom(b.left, b.top, b.width, b.height, e.surfaces.buttonSurface, b.sourceX,
                                        b.sourceY);
      presentScreen(e, b.left, b.top, b.width, b.height);
      break;
    case ButtonKind::Text:
      drawTextButton(e, b, true);
      break;
  }
}

void unhighlight(Engine& e, const Button& b) {
  switch (b.kind) {
    case ButtonKind::Extended:
      showSpriteCell(e, b.sprite, 0);
      runButtonCommand(e, e.buttonState->settings.defaultCommand);
      showDirtyInstantly(e);
      break;
    case ButtonKind::Sprite:
      showSpriteCell(e, b.sprite, 0);
      showDirtyInstantly(e);
      break;
    case ButtonKind::Image:
      e.surfaces.screenSurface.copyFrom(b.left, b.top, b.width, b.height, e.surfaces.sceneSurface, b.left, b.top);
      presentScreen(e, b.left, b.top, b.width, b.height);
      break;
    case ButtonKind::Text:
      drawTextButton(e, b, false);
      break;
  }
}

// The button under (x, y): the last one in the list that takes part and is hit there, -1 when
// none. With `transbtn` an extended button counts only on the drawn pixels of its sprite.
int hitTest(Engine& e, int x, int y) {
  const ButtonState& st = *e.buttonState;
  int hit = -1;
  // The search runs to the end without stopping at a hit, so where buttons overlap the one defined
  // later wins.
  for (size_t i = 0; i < st.list.size(); ++i) {
    const Button& b = st.list[i];
    // The default mask of -1 lets number 0 take part but no negative number; a mask of 10 leaves
    // only 11 and above.
    if (b.number <= st.settings.mask || !b.contains(x, y)) continue;
    if (st.settings.pixelPrecise && b.kind == ButtonKind::Extended) {
      // Measured from where the sprite is now, whereas the button's rectangle was fixed when it
      // was defined. The range check makes the narrowing casts below lossless.
      const SpriteSlot& slot = e.scene.sprites[b.sprite];
      const int64_t dx = int64_t{x} - slot.x, dy = int64_t{y} - slot.y;
      if (dx < 0 || dy < 0 || dx > INT32_MAX || dy > INT32_MAX) continue;
      // A transparent pixel only passes over this button; an earlier hit underneath it still
      // stands.
      if (!e.surfaces.spriteSurface[b.sprite].opaqueAt(static_cast<int>(dx), static_cast<int>(dy))) continue;
    }
    hit = static_cast<int>(i);
  }
  return hit;
}

// The arrow keys' target when the list wraps: counting from `from` by `step`, the first button
// with its corner inside the screen (left and top above 0), or -1.
int wrapTarget(const std::vector<Button>& list, int from, int step) {
  // An empty list ends the loop at once: `from` is then -1 going backwards or 0 going forwards,
  // and neither is a valid index.
  for (int i = from; i >= 0 && i < static_cast<int>(list.size()); i += step) {
    if (list[i].left > 0 && list[i].top > 0) return i;
  }
  return -1;
}

// The button wait in its passes: what it has drawn and where the pointer is.
class ButtonWait {
 public:
  // The commands here use three kinds of wait: both flags false for `btnwait` and `btnwait2`,
  // `textMode` alone for `textbtnwait`, both true for `selectbtnwait`.
  ButtonWait(Engine& e, bool textMode, bool selectMode)
      : e_(e), st_(*e.buttonState), textMode_(textMode), selectMode_(selectMode) {}

  // Clears old input, draws the buttons in their normal state, then hands two hooks to `runWait`.
  // `beforePump` deals with resets and the timeout, `afterPump` with the pointer and keys; the
  // hook that ends the wait leaves its answer in `result_`.
  int32_t run() {
    InputState& in = e_.input;
    const ButtonSettings& s = *e_.buttons;
    if (!s.btnnowindowerase && !textMode_ && !selectMode_) hideWindow(e_);
    // Skip mode survives only in a plain text wait, where `afterPump` then ends the wait on its
    // first pass.
    if (!textMode_ || selectMode_) in.skipMode = false;
    platform::Input& input = e_.platform.input();
    platform::Message m;
    if (selectMode_) {
      input.takeMessage(platform::kMsgCommand, m);
    } else if (textMode_) {
      // A click made while the text ran ends the auto or skip mode it was meant for.
      for (uint32_t id : {platform::kMsgLButtonUp, platform::kMsgRButtonUp}) {
        if (input.takeMessage(id, m)) in.autoMode = in.skipMode = false;
      }
    }
    // Must follow the test above, which looks for the same button-up messages that are thrown away
    // here.
    input.discardMessages({platform::kMsgLButtonUp, platform::kMsgRButtonUp, platform::kMsgChar});
    pumpOneMessage(e_);
    // Cleared after the pump, so that a click latched by that one message does not answer the new
    // wait.
    in.leftClicked = in.rightClicked = false;
    if (textMode_ && windowInScene(e_)) {
      const InclusiveRect area = messageWindowArea(e_);
      composeScene(e_, area);
      runEffect(e_, 1, 0, "", area);
    }
    drawButtons();
    // Hovering is worked out only on a mouse-move message, so one is posted to light the button
    // under a pointer that is not moving. It comes after `drawButtons`, which puts the sprites
    // back to cell 0.
    reportPointerAtRest(e_);

    start_ = e_.platform.clock().ticks();
    GlobalDataWrite globalWrite(start_);
    KeyRepeat arrows(start_);
    WaitSpec spec;
    spec.beforePump = [&](WaitPass& p) {
      // The first test of each pass, so a reset ends the wait before global data is written or the
      // timeout is looked at.
      if (e_.run.resetRequested) return finish(kButtonNone, false);
      globalWrite.pass(e_, p);
      const int32_t timeout = st_.settings.timeout;
      if (timeout >= 0) {
        // The extra 1 means more than the timeout must have passed: started at 5000 with a timeout
        // of 1000, the wait ends at 6001.
        const uint32_t end = start_ + static_cast<uint32_t>(timeout) + 1;
        if (timeReached(p.now(), end)) {
          writeGlobalData(e_);
          // The timer takes the timeout itself, not the measured time. This path does not go
          // through `finish`, so the page of text buttons is not cleared either.
          st_.timer = timeout;
          // With `usewheel` on, `kButtonWheelAway` reports a turn of the wheel, so the timeout
          // needs a result of its own; with it off the timeout uses that value.
          result_ = e_.buttons->usewheel ? kButtonTimeoutWheel : kButtonWheelAway;
          return true;
        }
        // Without this the loop could block past the timeout when no message arrives.
        p.wakeBy(end);
      }
      return false;
    };
    spec.afterPump = [&](WaitPass& p) { return afterPump(p, arrows); };
    runWait(e_, spec);
    return result_;
  }

 private:
  // Puts each button in its normal state. The sprite kinds only mark their rectangles, and one
  // composition at the end shows them together.
  void drawButtons() {
    for (const Button& b : st_.list) {
      switch (b.kind) {
        case ButtonKind::Extended:
          // Checked when the wait begins and not in `exbtn`, so a script may give `exbtn_d` after
          // its `exbtn` lines.
          if (st_.settings.defaultCommand.empty()) {
            reportError(e_, "エラー", "exbtn命令を使ったときには必ずexbtn_d命令も必要です。");
          }
          // Runs before `showSpriteCell`, which then makes this sprite visible at cell 0 whatever
          // the string just did to it.
          runButtonCommand(e_, st_.settings.defaultCommand);
          showSpriteCell(e_, b.sprite, 0);
          break;
        case ButtonKind::Sprite:
          showSpriteCell(e_, b.sprite, 0);
          break;
        case ButtonKind::Text:
          drawTextButton(e_, b, false);
          textButtons_ = true;
          break;
        // Nothing to draw: the normal look of an image button is whatever the scene already shows
        // in its rectangle.
        case ButtonKind::Image:
          break;
      }
    }
    // A dirty area whose right and bottom are both 0 counts as nothing marked, and the composition
    // is skipped.
    if (e_.scene.dirty.right != 0 || e_.scene.dirty.bottom != 0) showDirtyInstantly(e_);
  }

  // Returns true to end the wait. The order of the tests is their priority when several things
  // happen in one pass, and hovering is updated first so that a click counts for the button now
  // under the pointer.
  bool afterPump(WaitPass& p, KeyRepeat& arrows) {
    InputState& in = e_.input;
    const ButtonSettings& s = *e_.buttons;
    const ButtonWaitSettings& bs = st_.settings;
    if (p.message() == platform::kMsgMouseMove) {
      // Widened to 64 bits so that negating the lowest 32-bit area cannot overflow. An area of 100
      // ends the wait at y 99 or less, an area of -400 at y 401 or more.
      const int64_t y = in.pointerY, area = bs.area;
      if ((area < 0 && y > -area) || (area > 0 && y < area)) {
        if (!s.btnnowindowerase) {
          Surface& screen = e_.surfaces.screenSurface;
          // The wait ends here without `unhighlight`, so the whole scene is copied back over any
          // highlight pasted on the screen.
          screen.copyFrom(0, 0, e_.screenWidth, e_.screenHeight, e_.surfaces.sceneSurface, 0, 0);
          runEffect(e_, 1, 0, "", std::nullopt);
        }
        return finish(kButtonLeftArea, true);
      }
      const int now = hitTest(e_, in.pointerX, in.pointerY);
      if (now != hovered_) {
        // The old button is restored before the new one is lit; the other way round, restoring an
        // overlapping rectangle would wipe out part of the new highlight.
        if (hovered_ >= 0) unhighlight(e_, st_.list[hovered_]);
        if (now >= 0) highlight(e_, st_.list[now]);
        hovered_ = now;
      }
    }
    if (textMode_ && ctrlSkipHeld(e_)) return finish(kButtonNone, false);
    const bool up = keyHeld(e_, platform::Key::Up), down = keyHeld(e_, platform::Key::Down);
    // `fire` is asked only while an arrow is held, and Up wins when both are.
    if ((up || down) && arrows.fire(p, true)) movePointerByArrow(up);
    if (bs.pageUp && keyHeld(e_, platform::Key::PageUp)) {
      // This release wait is given a limit of one repeat interval, which the one for Space below
      // is not.
      waitForRelease(e_, {platform::Key::PageUp}, p.now() + kKeyRepeatMs);
      e_.platform.input().discardMessages({platform::kMsgChar});
      return finish(kButtonPageUp, false);
    }
    if (s.useescspc) {
      // With `spclclk` set the key is not caught here; its character latches a click, which the
      // click test below answers like the left button.
      if (!bs.spaceClicks && keyHeld(e_, platform::Key::Space)) {
        waitForRelease(e_, {platform::Key::Space});
        e_.platform.input().discardMessages({platform::kMsgChar});
        in.leftClicked = false;  // the space character latched a click on its way
        return finish(kButtonSpace, false);
      }
      if (keyHeld(e_, platform::Key::Esc)) {
        waitForEscRelease(e_);
        e_.platform.input().discardMessages({platform::kMsgChar});
        // With a target set, Esc over a button only moves the pointer there and the wait goes on.
        // With no button hovered, or no target, it ends the wait.
        if (bs.escTarget && hovered_ >= 0) {
          e_.platform.input().warpPointer(bs.escTarget->first, bs.escTarget->second);
        } else {
          return finish(kButtonEsc, false);
        }
      }
    }
    // `leftClicked` is a latched click, while `btndown` accepts the button as soon as it is held.
    // A click beside every button also ends the wait, with `kButtonNone`.
    if (in.leftClicked || (bs.pressFires && keyHeld(e_, platform::Key::LeftButton))) {
      in.leftClicked = false;
      return finish(hovered_ >= 0 ? st_.list[hovered_].number : kButtonNone, true);
    }
    // This pass's message: a wheel turned before the wait must not end it.
    if (s.usewheel && p.message() == platform::kMsgMouseWheel) {
      return finish(in.pointerX > 0 ? kButtonWheelAway : kButtonWheelToward, true);
    }
    if (in.rightClicked) {
      in.rightClicked = false;
      return finish(kButtonRightClick, true);
    }
    // Auto mode, automatic clicks and skip mode end only plain text waits; a selection has to be
    // answered.
    if (textMode_ && !selectMode_) {
      if (autoModeEnds(e_, start_, p)) return finish(kButtonNone, false);
      const int32_t autoclick = e_.text.autoclickTime;
      if (autoclick > 0) {
        // No extra millisecond here, unlike the button timeout: started at 5000 with 1000 set,
        // this ends at 6000.
        const uint32_t end = start_ + static_cast<uint32_t>(autoclick);
        if (timeReached(p.now(), end)) return finish(kButtonNone, false);
        p.wakeBy(end);
      }
      if (in.skipMode) return finish(kButtonNone, false);
    }
    return false;
  }

  // Up: the button before the hovered one, wrapping to the last one inside the screen; Down:
  // the one after, wrapping to the first inside the screen. The pointer goes to its corner and
  // the highlight follows with the move.
  void movePointerByArrow(bool up) {
    // With nothing hovered, `hovered_` is -1: Up gives -2 and wraps to the end of the list, Down
    // gives 0, the first button. Only a wrapped target is tested for its corner; a direct
    // neighbour is taken as it is.
    const std::vector<Button>& list = st_.list;
    const int count = static_cast<int>(list.size());
    int target = up ? hovered_ - 1 : hovered_ + 1;
    if (target < 0) target = wrapTarget(list, count - 1, -1);
    if (target >= count) target = wrapTarget(list, 0, 1);
    // `wrapTarget` found nothing, as with an empty list, and the pointer stays put.
    if (target < 0) return;
    // `hovered_` is not set here; it changes once the resulting move has been hit-tested.
    e_.platform.input().warpPointer(list[target].left, list[target].top);
  }

  // How the wait ends. After a click, the wheel, a right click or leaving the area (`byPointer`)
  // the button timer takes the wait's length and the page of the text buttons is cleared.
  bool finish(int32_t result, bool byPointer) {
    // Returns true on both paths, so a hook can end the wait with `return finish(...)`.
    result_ = result;
    if (!byPointer) return true;
    // Subtracting unsigned ticks gives the right length even when the counter wraps during the
    // wait.
    st_.timer = static_cast<int32_t>(e_.platform.clock().ticks() - start_);
    // A selection keeps its page, so clearing it is left to whoever asked for the wait.
    if (textButtons_ && !selectMode_) {
      clearPage(e_);
      lookbackPageBreak(e_);
    }
    return true;
  }

  Engine& e_;
  ButtonState& st_;
  bool textMode_;
  bool selectMode_;
  // Set by `drawButtons` once it has drawn a text button, and read by `finish`.
  bool textButtons_ = false;
  // An index into `st_.list`, not a button number, or -1 for none. The list must not change while
  // the wait runs.
  int hovered_ = -1;
  uint32_t start_ = 0;
  int32_t result_ = kButtonNone;
};

// ---- Commands ----

int spriteArgument(Engine& e) { return checkSpriteNumber(e, readNumber(e)); }

// The button of sprite n: its rectangle is the sprite's position and one cell.
Button spriteButton(Engine& e, ButtonKind kind, int sprite, int32_t number) {
  // The rectangle is a copy made at definition: moving the sprite afterwards does not move the
  // button.
  const SpriteSlot& slot = e.scene.sprites[sprite];
  const Surface& s = e.surfaces.spriteSurface[sprite];
  Button b;
  b.kind = kind;
  b.number = number;
  b.sprite = sprite;
  b.left = slot.x;
  b.top = slot.y;
  // Without a picture the width is 0, so `right()` is `left` - 1 and `contains` is never true.
  // `spbtn2` and `exbtn` do not test for a picture and rely on this.
  b.width = s.empty() ? 0 : s.cellWidth();
  b.height = s.pictureHeight();
  return b;
}

bool spriteHoldsPicture(const Engine& e, int sprite) {
  return !e.scene.sprites[sprite].name.empty() && !e.surfaces.spriteSurface[sprite].empty();
}

void btndefCommand(Engine& e) {
  ButtonState& st = *e.buttonState;
  // The position is remembered because a word other than `clear` belongs to the picture name: it
  // is unread at 808 so that `readString` sees it from its start.
  const int at = e.script.position;
  bool keepPicture = false;
  if (isWordStart(peekArgument(e))) {
    keepPicture = readWord(e) == "clear";
    if (!keepPicture) e.script.position = at;
  }
  std::string name;
  if (!keepPicture) {
    name = readString(e);
    checkPictureName(e, name);
  }
  // Settings go together with the buttons, so `exbtn_d`, `btntime` and the others must be given
  // after `btndef`. The `clear` form stops here and keeps the picture.
  st.list.clear();
  st.settings = ButtonWaitSettings{};
  if (keepPicture) return;
  Surface& picture = e.surfaces.buttonSurface;
  picture.releasePicture();
  // An empty name just leaves the button surface without a picture.
  if (!name.empty()) loadWithJpegFallback(e, picture, name);
}

void btnCommand(Engine& e) {
  // In script order: number, left, top, width, height, source x, source y. `btn
  // 1,10,20,100,30,0,60` covers columns 10 to 109 and rows 20 to 49 and shows the picture from (0,
  // 60). Left and top may be negative.
  int32_t v[7];
  readNumbers(e, v);
  if (v[3] < 0 || v[4] < 0 || v[5] < 0 || v[6] < 0) {
    reportError(e, "エラー", "btn命令の大きさと画像の位置は0以上の数です。");
  }
  Button b;
  b.number = v[0];
  b.left = v[1];
  b.top = v[2];
  b.width = v[3];
  b.height = v[4];
  b.sourceX = v[5];
  b.sourceY = v[6];
  addButton(e, b);
}

void readSpriteAndNumber(Engine& e, int& sprite, int32_t& number) {
  sprite = spriteArgument(e);
  expectComma(e);
  number = readNumber(e);
}

void spbtnCommand(Engine& e) {
  int sprite;
  int32_t number;
  // The arguments are read before the sprite is tested, so a slot without a picture is passed over
  // with the script position still right.
  readSpriteAndNumber(e, sprite, number);
  if (spriteHoldsPicture(e, sprite)) addButton(e, spriteButton(e, ButtonKind::Sprite, sprite, number));
}

void cellcheckspbtnCommand(Engine& e) {
  int sprite;
  int32_t number;
  readSpriteAndNumber(e, sprite, number);
  // Highlighting shows cell 1, so a sprite with a single cell is not made a button by this
  // command.
  if (spriteHoldsPicture(e, sprite) && e.surfaces.spriteSurface[sprite].cellCount > 1) {
    addButton(e, spriteButton(e, ButtonKind::Sprite, sprite, number));
  }
}

void spbtn2Command(Engine& e) {
  int sprite;
  int32_t number;
  readSpriteAndNumber(e, sprite, number);
  const Button b = spriteButton(e, ButtonKind::Sprite, sprite, number);
  std::vector<Button>& list = e.buttonState->list;
  // Matches by number alone, whatever the kind, and takes the first match. The replacement keeps
  // that place in the list, and with it its rank in `hitTest` and for the arrow keys.
  auto same = std::find_if(list.begin(), list.end(), [&](const Button& o) { return o.number == number; });
  if (same != list.end()) {
    *same = b;
  } else {
    addButton(e, b);
  }
}

void exbtnCommand(Engine& e) {
  int sprite;
  int32_t number;
  readSpriteAndNumber(e, sprite, number);
  expectComma(e);
  Button b = spriteButton(e, ButtonKind::Extended, sprite, number);
  b.command = readString(e);
  addButton(e, b);
}

void exbtnDCommand(Engine& e) { e.buttonState->settings.defaultCommand = readString(e); }

// Moves every button of that number to x 999, beyond both screen widths, instead of erasing it.
// The entries stay in the list, so they still count for `btncancel` and towards the limit.
void delbtnCommand(Engine& e) {
  const int32_t number = readNumber(e);
  for (Button& b : e.buttonState->list) {
    if (b.number == number) b.left = 999;
  }
}

void btncancelCommand(Engine& e) {
  std::vector<Button>& list = e.buttonState->list;
  // Clamped to the list's size: with 5 buttons, cancelling 8 removes all 5, and a negative count
  // removes none. The newest go first.
  const int32_t n = std::clamp<int32_t>(readNumber(e), 0, static_cast<int32_t>(list.size()));
  list.resize(list.size() - static_cast<size_t>(n));
}

// The settings below hold for later waits as well, until `btndef` puts them back; using up the
// buttons in `btnwait` does not touch them.
void maskbtnCommand(Engine& e) { e.buttonState->settings.mask = readNumber(e); }
void btnareaCommand(Engine& e) { e.buttonState->settings.area = readNumber(e); }
void btndownCommand(Engine& e) { e.buttonState->settings.pressFires = readNumber(e) != 0; }
// 0 is a real timeout, ending the wait 1 ms after its start; a negative value means none.
void btntimeCommand(Engine& e) { e.buttonState->settings.timeout = readNumber(e); }
// This flag and the next two take no argument, and `btndef` is what switches them off again.
void transbtnCommand(Engine& e) { e.buttonState->settings.pixelPrecise = true; }
void spclclkCommand(Engine& e) { e.buttonState->settings.spaceClicks = true; }
void getpageupCommand(Engine& e) { e.buttonState->settings.pageUp = true; }

void escoutcursorCommand(Engine& e) {
  const int x = readNumber(e);
  expectComma(e);
  const int y = readNumber(e);
  e.buttonState->settings.escTarget = std::make_pair(x, y);
}

// Waits ended by a key, auto mode or skip mode do not set the timer, so what is read may come from
// an earlier wait.
void getbtntimerCommand(Engine& e) {
  const int var = numericTarget(e, "getbtntimerの第一引数は数字変数です。");
  e.vars.num[var] = e.buttonState->timer;
  e.vars.applyLimits();
}

void storeResult(Engine& e, int var, int32_t value) {
  e.vars.num[var] = value;
  e.vars.applyLimits();
}

void btnwaitCommand(Engine& e) {
  // The target variable is read from the script before the wait begins, as it is the command's
  // argument.
  const int var = numericTarget(e, "btnwaitの第一引数は数字変数です。");
  const int32_t result = buttonWait(e, false, false);
  storeResult(e, var, result);
  // A positive result uses up the buttons and their picture. After zero or a negative one both
  // stay, so the script can wait again without defining them anew; `btnwait2` keeps them in every
  // case.
  if (result > 0) {
    e.buttonState->list.clear();
    e.surfaces.buttonSurface.releasePicture();
  }
}

void btnwait2Command(Engine& e) {
  const int var = numericTarget(e, "btnwaitの第一引数は数字変数です。");
  storeResult(e, var, buttonWait(e, false, false));
}

void textbtnwaitCommand(Engine& e) {
  const int var = numericTarget(e, "textbtnwaitの第一引数は数字変数です。");
  storeResult(e, var, buttonWait(e, true, false));
}

void selectbtnwaitCommand(Engine& e) {
  const int var = numericTarget(e, "textbtnwaitの第一引数は数字変数です。");
  storeResult(e, var, buttonWait(e, true, true));
}

void tbtnwaitCommand(Engine& e) {
  const int var = numericTarget(e, "tbtnwaitの第一引数は数字変数です。");
  storeResult(e, var, linkWait(e));
  // The links serve for one wait; a second `tbtnwait` without new ones finds none to hover.
  e.text.linkCount = 0;
}

// Several names may share a handler: `existspbtn` behaves exactly as `spbtn`, and `btntimer` as
// `btntime`.
const CommandEntry kCommands[] = {
    {"btndef", btndefCommand},
    {"btn", btnCommand},
    {"spbtn", spbtnCommand},
    {"existspbtn", spbtnCommand},
    {"cellcheckspbtn", cellcheckspbtnCommand},
    {"spbtn2", spbtn2Command},
    {"exbtn", exbtnCommand},
    {"exbtn_d", exbtnDCommand},
    {"delbtn", delbtnCommand},
    {"btncancel", btncancelCommand},
    {"maskbtn", maskbtnCommand},
    {"btnarea", btnareaCommand},
    {"btndown", btndownCommand},
    {"btntime", btntimeCommand},
    {"btntimer", btntimeCommand},
    {"getbtntimer", getbtntimerCommand},
    {"escoutcursor", escoutcursorCommand},
    {"transbtn", transbtnCommand},
    {"spclclk", spclclkCommand},
    {"getpageup", getpageupCommand},
    {"btnwait", btnwaitCommand},
    {"btnwait2", btnwait2Command},
    {"textbtnwait", textbtnwaitCommand},
    {"selectbtnwait", selectbtnwaitCommand},
    {"tbtnwait", tbtnwaitCommand},
};

}  // namespace

void addButton(Engine& e, const Button& b) {
  std::vector<Button>& list = e.buttonState->list;
  // `spbtn2` replaces an entry without coming through here, so that still works with a full list.
  if (list.size() >= kMaxButtons) reportError(e, "エラー", "ボタンは256個までしか定義できません。");
  list.push_back(b);
}

int32_t buttonWait(Engine& e, bool textMode, bool selectMode) { return ButtonWait(e, textMode, selectMode).run(); }

// Returns the id of the clicked link, 0 for a click beside the links or a reset, and -1 for a
// right click. It borrows the button surface for its copy of the screen, so a picture loaded by
// `btndef` is gone afterwards.
int32_t linkWait(Engine& e) {
  InputState& in = e.input;
  in.skipMode = false;
  drainClickMessages(e);
  in.leftClicked = in.rightClicked = false;
  Surface& copy = e.surfaces.buttonSurface;
  copy.createPicture(e.screenWidth, e.screenHeight);
  // Copied before any underline is drawn, as this is what removes the underlines later.
  copy.copyFrom(0, 0, e.screenWidth, e.screenHeight, e.surfaces.screenSurface, 0, 0);
  reportPointerAtRest(e);

  const TextState& t = e.text;
  const int pitchY = t.window.pitchY;
  // Limited to `kMaxLinks`, so the loop below stays inside the link array whatever the count says.
  const int count = std::min(t.linkCount, kMaxLinks);
  int hovered = -1;
  auto band = [&](int i, bool underline) {
    const TextLink& l = t.links[i];
    const int width = l.endX - l.startX;
    Surface& screen = e.surfaces.screenSurface;
    if (underline) {
      const Rgb c = t.linkColour;
      // One row, just above the last of the band: with y 100 and a pitch of 30 it fills row 128.
      // The colour is packed with red lowest, so (255, 128, 0) becomes 0x0080FF.
      screen.fillRect(l.startX, l.y + pitchY - 2, l.endX, l.y + pitchY - 1,
                      static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16);
    } else {
      // Restores the full height of the line and not just the underlined row; the same rectangle
      // is then presented.
      screen.copyFrom(l.startX, l.y, width, pitchY, copy, l.startX, l.y);
    }
    presentScreen(e, l.startX, l.y, width, pitchY);
  };
  int32_t result = 0;
  WaitSpec spec;
  spec.afterPump = [&](WaitPass& p) {
    if (p.message() == platform::kMsgMouseMove) {
      int now = -1;
      for (int i = 0; i < count; ++i) {
        const TextLink& l = t.links[i];
        if (l.startX <= in.pointerX && in.pointerX <= l.endX - 1 && l.y <= in.pointerY &&
            in.pointerY <= l.y + pitchY - 1) {
          now = i;
        }
      }
      if (now != hovered) {
        // The old underline goes before the new one is drawn, since restoring a band that overlaps
        // it would erase it.
        if (hovered >= 0) band(hovered, false);
        if (now >= 0) band(now, true);
        hovered = now;
      }
    }
    if (in.leftClicked) {
      in.leftClicked = false;
      result = hovered >= 0 ? t.links[hovered].id : 0;
      return true;
    }
    if (in.rightClicked) {
      in.rightClicked = false;
      result = -1;
      return true;
    }
    // Tested last, so a click latched in the same pass still gives its result.
    return e.run.resetRequested;
  };
  runWait(e, spec);
  copy.releasePicture();
  return result;
}

void reportPointerAtRest(Engine& e) {
  // With this switch on, nothing is highlighted until the pointer really moves.
  if (e.switches.noInitialPointer) return;
  platform::Message m{platform::kMsgMouseMove};
  e.platform.input().pointerPosition(m.x, m.y);
  e.platform.input().postMessage(m);
}

// Only the timeout is put back; the other settings and the list are left to `btndef`.
void resetButtonsAtStart(Engine& e) { e.buttonState->settings.timeout = -1; }

std::span<const CommandEntry> buttonCommands() { return kCommands; }

}  // namespace tesmark
