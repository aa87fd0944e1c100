// Input: the message queue that window input, timers and started programs feed, and the key and
// pointer polls.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tesmark::platform {

// Message identifiers. The engine compares them as numbers (`lastMessage`, the `winexec`
// wait), so they keep the values the scripts' world knows.
enum MessageId : uint32_t {
  kMsgNull = 0x0000,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgSysKeyUp = 0x0105,
  kMsgCommand = 0x0111,
  kMsgMciNotify = 0x03B9,  // a CD track played to its end (wParam 1: successfully)
  kMsgTimer = 0x0113,
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMouseWheel = 0x020A,
  kMsgUser = 0x0400,
  kMsgExecRelease = 0x040A,  // SIGUSR1 from a started program: end the `winexec` wait
  kMsgExecQuit = 0x0414,     // SIGUSR2: end the engine
};

// One queued window message. `wParam`/`lParam` carry what the message needs: the character
// code for kMsgChar, the wheel delta (positive away from the player, 120 a notch) for
// kMsgMouseWheel, the command identifier for kMsgCommand, the timer number for kMsgTimer,
// the key for kMsgKeyDown/Up. `x`/`y` are screen-picture coordinates for pointer messages.
struct Message {
  uint32_t id = kMsgNull;
  int64_t wParam = 0;
  int64_t lParam = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Keys the engine polls. Character input arrives as kMsgChar messages instead.
enum class Key { Ctrl, Alt, Shift, Esc, Up, Down, Left, Right, PageUp, PageDown, Enter, Space,
                 LeftButton, RightButton };

// Virtual-key codes carried in wParam of kMsgKeyDown, kMsgKeyUp and kMsgSysKeyUp: the values of
// the system the scripts were written for, so the accelerator and the scripts' world agree.
enum VirtualKey : int {
  kVkLeftButton = 0x01,
  kVkRightButton = 0x02,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
};

// The virtual-key code of a polled key.
constexpr int64_t virtualKeyCode(Key key) {
  switch (key) {
    case Key::Ctrl: return kVkControl;
    case Key::Alt: return kVkMenu;
    case Key::Shift: return kVkShift;
    case Key::Esc: return kVkEscape;
    case Key::Up: return kVkUp;
    case Key::Down: return kVkDown;
    case Key::Left: return kVkLeft;
    case Key::Right: return kVkRight;
    case Key::PageUp: return kVkPrior;
    case Key::PageDown: return kVkNext;
    case Key::Enter: return kVkReturn;
    case Key::Space: return kVkSpace;
    case Key::LeftButton: return kVkLeftButton;
    case Key::RightButton: return kVkRightButton;
  }
  return 0;
}

class Input {
 public:
  virtual ~Input() = default;

  // ---- Message queue ----
  // Takes the first queued message (removing it when `remove`); false when the queue is empty.
  // Window: reads what the display server has first. Headless: delivers the events whose time
  // has come first.
  virtual bool peekMessage(Message& out, bool remove) = 0;
  // Appends `m` to the queue (headless: after the events whose time has come).
  virtual void postMessage(const Message& m) = 0;
  // Removes every queued message whose id is in `ids` without delivering it.
  virtual void discardMessages(std::initializer_list<uint32_t> ids) = 0;
  // Removes the first queued message with id `id` into `out`, the others keeping their order;
  // false when none is queued. This default empties the queue and posts the rest back.
  virtual bool takeMessage(uint32_t id, Message& out);
  // Starts (period > 0) or stops (period 0) the repeating timer `id`, which posts kMsgTimer on
  // multiples of its period, never a second tick while one is unread. Headless: on the virtual
  // clock.
  virtual void setTimer(int id, uint32_t periodMs) = 0;

  // ---- Polls ----
  // True while `key` is held and the window has the focus; false otherwise. Headless: held
  // from the events file's `keydown` (or `press`) until its `keyup` (or `release`).
  virtual bool keyHeld(Key key) = 0;
  // Pointer position in screen-picture coordinates (may lie outside the picture). Headless:
  // where the last pointer event of the events file left it.
  virtual void pointerPosition(int& x, int& y) = 0;
  // Moves the pointer to (x, y) in screen-picture coordinates, as the button and choice waits
  // do for the arrow keys; a mouse move message to the new position follows, as if the player
  // had moved it. Window: the position is mapped through the window's scaling. Headless: the
  // reported pointer position changes and a kMsgMouseMove is queued.
  virtual void warpPointer(int x, int y) = 0;
};

}  // namespace tesmark::platform
