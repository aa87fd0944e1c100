#include "interaction/event_pump.h"

#include "engine/engine.h"
#include "persist/save_state.h"
#include "interaction/animation.h"
#include "shell/window_proc.h"

namespace tesmark {
namespace {

constexpr int64_t kVirtualKeyReturn = 0x0D;

}  // namespace

bool pumpOneMessage(Engine& e) {
  // A wait lets the menus, the timer and the animations change what a save records.
  noteSavedParts(*e.saveState, saved::kAll);
  platform::Message m;
  if (!e.platform.input().peekMessage(m, true)) return false;
  // The accelerator table has one entry: Alt+Enter chooses the full-screen toggle, and the
  // key itself goes no further.
  if (m.id == platform::kMsgKeyDown && m.wParam == kVirtualKeyReturn && keyHeld(e, platform::Key::Alt)) {
    m = platform::Message{platform::kMsgCommand, kCommandToggleFullScreen};
  }
  windowProc(e, m);
  return true;
}

bool keyHeld(Engine& e, platform::Key key) { return e.platform.input().keyHeld(key); }

bool ctrlSkipHeld(Engine& e) {
  if (!keyHeld(e, platform::Key::Ctrl)) return false;
  return !e.input.ctrlAltSkip || keyHeld(e, platform::Key::Alt);
}

void drainClickMessages(Engine& e) {
  e.platform.input().discardMessages({platform::kMsgLButtonUp, platform::kMsgChar});
}

void waitForNextPass(Engine& e, std::optional<uint32_t> deadline) {
  std::optional<uint32_t> wake = nextAnimationDeadline(e);
  // A cell already due is the tick's to serve; a loop that does not tick (the lookback, the
  // Esc release) must not wake for it again and again without the clock moving.
  if (wake && timeReached(e.platform.clock().ticks(), *wake)) wake.reset();
  if (deadline && (!wake || timeReached(*wake, *deadline))) wake = deadline;
  e.platform.clock().waitMessage(wake);
}

}  // namespace tesmark
