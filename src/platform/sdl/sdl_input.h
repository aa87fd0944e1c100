// SDL input events turned into the engine's window messages, and the key polls.
#pragma once

#include <SDL.h>

#include <deque>

#include "platform/platform.h"

namespace tesmark::platform::sdl {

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
