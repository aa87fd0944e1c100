/*
 * Takes the message window off the screen until the player acts, and sends a right click or system
 * action to a subroutine, the lookback, the bare scene or the system screens. A flag in the run
 * state stays raised while a branch works, so a call made from inside one returns at once. The
 * subroutine branch only prepares the jump and returns with its script still to run, while the
 * others finish on screen first.
 */
#include "interaction/system_menu.h"

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/labels.h"
#include "persist/save_state.h"
#include "persist/slot_pictures.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "interaction/event_pump.h"
#include "interaction/interaction_settings.h"
#include "interaction/system_screens.h"
#include "interaction/wait_loop.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

void showWindowArea(Engine& e) {
  const InclusiveRect area = messageWindowArea(e);
  composeScene(e, area);
  const EffectEntry& fx = e.effects.windowEffect;
  runEffect(e, fx.number, fx.duration, fx.image, area);
}

}  // namespace

void hideWindowUntilClick(Engine& e) {
  TextState& t = e.text;
  InputState& in = e.input;
  if (!t.windowVisible) return;
  t.windowInScene = false;
  t.windowVisible = false;
  showWindowArea(e);
  // Presses and releases still queued are dropped, so the click that led here does not bring the
  // window straight back.
  e.platform.input().discardMessages({platform::kMsgLButtonDown, platform::kMsgLButtonUp});
  in.rightClicked = false;
  WaitSpec spec;
  spec.afterPump = [&](WaitPass&) {
    return e.run.resetRequested || in.leftClicked || in.rightClicked || keyHeld(e, platform::Key::Space) ||
           keyHeld(e, platform::Key::Esc);
  };
  runWait(e, spec);
  // Space and Esc are polled as held keys, so the press that ended the wait must be over before
  // the caller polls them again.
  waitForRelease(e, {platform::Key::Space, platform::Key::Esc});
  in.leftClicked = in.rightClicked = false;
  t.windowInScene = true;
  e.platform.input().discardMessages({platform::kMsgLButtonUp});
  showWindowArea(e);
}

void systemMenu(Engine& e, int action) {
  const RightClickSettings& r = *e.rightClick;
  if (action == kRightClick && (r.mode == RightClickMode::Off || !r.enabled)) return;
  if (e.run.screenOpen) return;
  e.run.screenOpen = true;
  // A save made from the screens or the subroutine pictures the game as it was before them.
  if (action == kRightClick && r.mode == RightClickMode::Subroutine) {
    keepScreenBeforeMenu(e, e.stack.depth);
    e.run.subroutineEntered = true;
    // At depth kStackSize - 1 one entry is still free; from kStackSize on there is none left for
    // the return position.
    if (e.stack.depth > kStackSize - 1) {
      e.run.screenOpen = false;
      reportError(e, "スタックエラー", "rgosub処理のせいでスタックが溢れました。");
    }
    noteSavedParts(*e.saveState, saved::kStack);
    e.stack.entries[e.stack.depth++] = e.script.position;
    jumpToLabel(e, r.subroutineLabel);
  } else if (action == kRightClick && r.mode == RightClickMode::Lookback) {
    showLookback(e);
  } else if ((action == kRightClick && r.mode == RightClickMode::WindowErase) ||
             action == static_cast<int>(SystemAction::WindowErase)) {
    hideWindowUntilClick(e);
  } else {
    // The picture of the screen is dropped when this scope ends, and only if this call kept it.
    // The subroutine branch has no such guard, since its picture must outlast the return.
    struct KeptWhileOpen {
      Engine& e;
      bool kept;
      ~KeptWhileOpen() {
        if (kept) dropScreenBeforeMenu(e);
      }
    } picture{e, keepScreenBeforeMenu(e, -1)};
    runSystemAction(e, action);  // the menu of `rmenu`, or a system action
  }
  e.run.screenOpen = false;
}

}  // namespace tesmark
