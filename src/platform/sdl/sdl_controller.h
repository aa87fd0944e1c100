// Game controllers through SDL's game controller API, as a player would use a keyboard and
// mouse: A is Enter (a click in a click wait, the choice in a button wait), B a right click at
// the pointer, the d-pad the arrow keys, a shoulder button Ctrl (skipping while held).
#pragma once

#include <SDL.h>

#include <deque>
#include <map>

#include "platform/platform.h"
#include "platform/sdl/sdl_input.h"

namespace tesmark::platform::sdl {

class Controllers {
 public:
  Controllers();   // opens the controllers already plugged in
  ~Controllers();
  Controllers(const Controllers&) = delete;
  Controllers& operator=(const Controllers&) = delete;

  // Turns a controller event into messages; false when `event` is no controller event.
  bool translate(const SDL_Event& event, const InputTracker& tracker, std::deque<Message>& queue);
  // Whether a controller holds a button that stands for `key`.
  bool held(Key key) const;

 private:
  bool ready_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> open_;
  int heldCount_[static_cast<int>(Key::RightButton) + 1] = {};
};

}  // namespace tesmark::platform::sdl
