#include "interaction/event_pump.h"

#include "engine/engine.h"
#include "shell/window_proc.h"

namespace tesmark {

bool pumpOneMessage(Engine& e) {
  platform::Message m;
  if (!e.platform.peekMessage(m, true)) return false;
  if (m.id == platform::kMsgChar && m.wParam == '\r' && e.platform.keyHeld(platform::Key::Alt)) {
    m = platform::Message{platform::kMsgCommand, kCommandToggleFullScreen, 0, 0, 0};
  }
  windowProc(e, m);
  return true;
}

bool keyHeld(Engine& e, platform::Key key) { return e.platform.keyHeld(key); }

bool ctrlSkipHeld(Engine& e) {
  if (!keyHeld(e, platform::Key::Ctrl)) return false;
  return !e.input.ctrlAltSkip || keyHeld(e, platform::Key::Alt);
}

void drainClickMessages(Engine& e) {
  e.platform.discardMessages({platform::kMsgLButtonUp, platform::kMsgChar});
}

}  // namespace tesmark
