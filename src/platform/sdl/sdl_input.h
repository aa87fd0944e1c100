// SDL input events turned into the engine's window messages, and the key polls.
#pragma once

#include <SDL.h>

#include <deque>

#include "platform/platform.h"

namespace tesmark::platform::sdl {

// Virtual-key codes carried in wParam of kMsgKeyDown, kMsgKeyUp and kMsgSysKeyUp: the values
// of the system the scripts were written for, so the accelerator and the scripts' world agree.
enum VirtualKey : int {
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

// lParam bits of key messages, as the accelerator step reads them.
constexpr int64_t kKeyAltHeld = int64_t{1} << 29;
constexpr int64_t kKeyWasDown = int64_t{1} << 30;  // a repeat, or any release
constexpr int64_t kKeyReleased = int64_t{1} << 31;

// The virtual-key code of an SDL key, 0 for keys the engine has no name for.
int virtualKey(SDL_Keycode key);

// What the translation remembers between events.
struct InputTracker {
  int pointerX = 0;  // last pointer position in picture coordinates (wheel messages carry it)
  int pointerY = 0;
};

// Appends the messages that `event` produces to `queue`. Pointer coordinates are expected in
// picture coordinates already (the renderer's logical size maps them). Mouse moves coalesce
// with a move at the end of the queue, as the pointer's position is a state, not a history.
void translateInput(const SDL_Event& event, InputTracker& tracker, std::deque<Message>& queue);

// Whether `key` is down in SDL's keyboard and mouse state (the focus test is the caller's).
bool keyDown(Key key);

}  // namespace tesmark::platform::sdl
