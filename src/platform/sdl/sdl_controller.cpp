/*
 * Turns SDL game controller events into the messages a keyboard and mouse would give. Device
 * events open and close the handles in open_, while button events append to the caller's queue.
 * Buttons that stand for a key also update heldCount_, which held() reads, so a button counts as
 * held only once its event has passed through translate().
 */
#include "platform/sdl/sdl_controller.h"

#include <algorithm>
#include <optional>

namespace tesmark::platform::sdl {
namespace {

// The key a controller button stands for.
std::optional<Key> keyFor(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return Key::Enter;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::Ctrl;
    default: return std::nullopt;
  }
}

}  // namespace

Controllers::Controllers() {
  ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // Controllers present at start arrive as SDL_CONTROLLERDEVICEADDED events too.
}

Controllers::~Controllers() {
  // The handles are closed while their subsystem is still up, and the quit pairs only with an init
  // that succeeded.
  for (auto& [id, controller] : open_) SDL_GameControllerClose(controller);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Controllers::translate(const SDL_Event& event, const InputTracker& tracker, std::deque<Message>& queue) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) {
        // An added event carries a device index but a removed event an instance ID, so the map is
        // keyed by the ID the removal will look up.
        open_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto found = open_.find(event.cdevice.which);
      if (found != open_.end()) {
        SDL_GameControllerClose(found->second);
        open_.erase(found);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: break;
    default: return false;
  }
  const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
  const uint8_t button = event.cbutton.button;
  if (button == SDL_CONTROLLER_BUTTON_B) {
    queue.push_back({.id = down ? kMsgRButtonDown : kMsgRButtonUp, .x = tracker.pointerX, .y = tracker.pointerY});
    return true;
  }
  const std::optional<Key> key = keyFor(button);
  if (!key) return true;
  int& count = heldCount_[static_cast<int>(*key)];
  // Counting lets several buttons share a key: with both shoulders down Ctrl stands at 2, and
  // releasing one leaves 1, still held. The floor of 0 absorbs a release whose press was not seen.
  count = down ? count + 1 : std::max(count - 1, 0);
  const int64_t vk = virtualKeyCode(*key);
  if (down) {
    queue.push_back({.id = kMsgKeyDown, .wParam = vk});
    if (*key == Key::Enter) queue.push_back({.id = kMsgChar, .wParam = 0x0D});
  } else {
    queue.push_back({.id = kMsgKeyUp, .wParam = vk, .lParam = kKeyWasDown | kKeyReleased});
  }
  return true;
}

bool Controllers::held(Key key) const { return heldCount_[static_cast<int>(key)] > 0; }

}  // namespace tesmark::platform::sdl
