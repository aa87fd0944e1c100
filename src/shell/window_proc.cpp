#include "shell/window_proc.h"

#include "audio/sound.h"
#include "engine/engine.h"
#include "text/read_marks.h"

namespace tesmark {
namespace {

void recordPosition(InputState& in, const platform::Message& m) {
  in.pointerX = in.clickX = m.x;
  in.pointerY = in.clickY = m.y;
}

// A release during auto or skip mode only ends the mode; otherwise it latches the click (a left
// click also cuts a voice short).
void recordRelease(Engine& e, const platform::Message& m, bool left) {
  InputState& in = e.input;
  if (in.autoMode || in.skipMode) {
    in.autoMode = false;
    in.skipMode = false;
    return;
  }
  if (left) {
    in.leftClicked = true;
    stopVoiceOnClick(e);
  } else {
    in.rightClicked = true;
  }
  recordPosition(in, m);
}

// Any character ends skip mode; `n` asks for it again through the menu command, space and
// Enter count as a left click.
void recordCharacter(Engine& e, const platform::Message& m) {
  InputState& in = e.input;
  in.skipMode = false;
  in.pointerX = static_cast<int32_t>(m.wParam);
  if (m.wParam == 'n') {
    e.platform.input().postMessage(platform::Message{platform::kMsgCommand, kCommandSkip});
  } else if (m.wParam == ' ' || m.wParam == '\r') {
    in.leftClicked = true;
  }
}

}  // namespace

void closeRequested(Engine& e) {
  e.platform.input().setTimer(1, 0);
  platform::Answer a = e.platform.dialogs().messageBox("終了確認", "終了しますか？", platform::MessageBoxKind::YesNo,
                                             platform::MessageBoxIcon::Question);
  if (a != platform::Answer::Yes) {
    e.platform.input().setTimer(1, 100);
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
    case platform::kMsgRButtonUp:
      recordRelease(e, m, m.id == platform::kMsgLButtonUp);
      break;
    case platform::kMsgLButtonDown:
    case platform::kMsgRButtonDown:
      recordPosition(in, m);
      break;
    case platform::kMsgMouseMove:
      in.pointerX = m.x;
      in.pointerY = m.y;
      break;
    case platform::kMsgMouseWheel:
      in.pointerX = static_cast<int32_t>(m.wParam);
      break;
    case platform::kMsgChar:
      recordCharacter(e, m);
      break;
    // Key-downs are only recorded in lastMessage: the waits poll Ctrl, Alt, Esc and the arrows.
    case platform::kMsgCommand:
      runMenuCommand(e, static_cast<int>(m.wParam & 0xFFFF));
      break;
    case platform::kMsgClose:
      closeRequested(e);
      break;
    case platform::kMsgTimer:
      if (m.wParam == 1) soundTimerTick(e);
      break;
    case platform::kMsgMciNotify:
      cdCompletionNotice(e, m.wParam == 1);
      break;
    case platform::kMsgExecQuit:
      throw platform::RunStopped(0);
    default:
      break;
  }
}

}  // namespace tesmark
