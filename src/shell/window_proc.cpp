#include "shell/window_proc.h"

#include "engine/engine.h"

namespace tesmark {
namespace {

// Records a button release as the waits expect: a release during auto or skip mode only ends
// the mode; otherwise it latches the click.
void recordRelease(Engine& e, const platform::Message& m, bool& latch) {
  InputState& in = e.input;
  if (in.autoMode || in.skipMode) {
    in.autoMode = false;
    in.skipMode = false;
    return;
  }
  latch = true;
  in.pointerX = in.clickX = m.x;
  in.pointerY = in.clickY = m.y;
}

}  // namespace

void closeRequested(Engine& e) {
  e.platform.setTimer(1, 0);
  platform::Answer a = e.platform.messageBox("終了確認", "終了しますか？", platform::MessageBoxKind::YesNo,
                                             platform::MessageBoxIcon::Question);
  if (a != platform::Answer::Yes) {
    e.platform.setTimer(1, 100);
    return;
  }
  e.input.autoMode = false;
  e.input.skipMode = false;
  throw platform::RunStopped(0);
}

void windowProc(Engine& e, const platform::Message& m) {
  InputState& in = e.input;
  in.lastMessage = m.id;
  switch (m.id) {
    case platform::kMsgLButtonUp:
      recordRelease(e, m, in.leftClicked);
      break;
    case platform::kMsgRButtonUp:
      recordRelease(e, m, in.rightClicked);
      break;
    case platform::kMsgLButtonDown:
    case platform::kMsgRButtonDown:
      in.pointerX = in.clickX = m.x;
      in.pointerY = in.clickY = m.y;
      break;
    case platform::kMsgMouseMove:
      in.pointerX = m.x;
      in.pointerY = m.y;
      break;
    case platform::kMsgMouseWheel:
      in.pointerX = static_cast<int32_t>(m.wParam);
      break;
    case platform::kMsgChar:
      in.pointerX = static_cast<int32_t>(m.wParam);
      break;
    case platform::kMsgCommand:
      if (m.wParam == kCommandToggleFullScreen) e.platform.setFullScreen(!e.platform.fullScreen());
      if (m.wParam == kCommandExit) throw platform::RunStopped(0);
      break;
    case platform::kMsgClose:
      closeRequested(e);
      break;
    case platform::kMsgExecQuit:
      throw platform::RunStopped(0);
    default:
      break;
  }
}

}  // namespace tesmark
