/*
 * Translates SDL mouse, keyboard and text events into queued messages with Windows-style key
 * codes, and answers separately whether a key or button is down. translateInput() sorts events by
 * type; a key press can give a key message and a character, while ordinary text comes through its
 * own event. Pointer events also store their position in the tracker, which wheel messages read
 * back. keyDown() bypasses the queue and asks SDL for its current state.
 */
#include "platform/sdl/sdl_input.h"

#include <string>

namespace tesmark::platform::sdl {
namespace {

// Keys that type a control character without producing SDL text input.
int controlCharacter(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    default: return 0;
  }
}

// Merges a move into the last queued message when that is a move too: (10,10) then (12,11) leaves
// one move to (12,11). Looking only at the back keeps moves in order around clicks. The tracker is
// updated in either case.
void pushPointer(std::deque<Message>& queue, uint32_t id, InputTracker& tracker, int x, int y) {
  tracker.pointerX = x;
  tracker.pointerY = y;
  if (id == kMsgMouseMove && !queue.empty() && queue.back().id == kMsgMouseMove) {
    queue.back().x = x;
    queue.back().y = y;
    return;
  }
  queue.push_back({.id = id, .x = x, .y = y});
}

void translateKey(const SDL_KeyboardEvent& key, std::deque<Message>& queue) {
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const int vk = virtualKey(key.keysym.sym);
  if (key.type == SDL_KEYDOWN) {
    if (vk != 0) {
      // An auto-repeated press is told from a first one only by kKeyWasDown.
      int64_t flags = (alt ? kKeyAltHeld : 0) | (key.repeat ? kKeyWasDown : 0);
      queue.push_back({.id = kMsgKeyDown, .wParam = vk, .lParam = flags});
    }
    // With Alt held these keys are system characters (Alt+Enter belongs to the accelerator),
    // which the engine does not receive as characters.
    if (int c = controlCharacter(key.keysym.sym); c != 0 && !alt) {
      queue.push_back({.id = kMsgChar, .wParam = c});
    }
    return;
  }
  if (vk == 0) return;
  // Releasing Alt, or any key while Alt is held, is a system key release.
  const bool system = alt || vk == kVkMenu;
  queue.push_back({.id = system ? kMsgSysKeyUp : kMsgKeyUp,
                   .wParam = vk,
                   .lParam = (alt ? kKeyAltHeld : 0) | kKeyWasDown | kKeyReleased});
}

}  // namespace

// Maps a layout-dependent keycode to a virtual key, or 0 when there is none. SDL letters are
// lower-case codes and virtual keys upper-case ones, so SDLK_c gives 'A' + 2 = 'C'. Left and right
// modifiers share one code, as do the two Enter keys.
int virtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT: return kVkMenu;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_DELETE: return kVkDelete;
    default: return 0;
  }
}

void translateInput(const SDL_Event& event, InputTracker& tracker, std::deque<Message>& queue) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      pushPointer(queue, kMsgMouseMove, tracker, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      uint32_t id;
      if (event.button.button == SDL_BUTTON_LEFT) {
        id = down ? kMsgLButtonDown : kMsgLButtonUp;
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        id = down ? kMsgRButtonDown : kMsgRButtonUp;
      } else {
        // Leaves the whole case, so other buttons neither queue a message nor move the tracked
        // pointer.
        break;
      }
      pushPointer(queue, id, tracker, event.button.x, event.button.y);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      // A flipped wheel reports the opposite sign; undoing it keeps one meaning for positive
      // notches. Each notch then counts 120, so two notches give 240 and one the other way -120.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches != 0) {
        queue.push_back({.id = kMsgMouseWheel,
                         .wParam = notches * 120,
                         .x = tracker.pointerX,
                         .y = tracker.pointerY});
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: translateKey(event.key, queue); break;
    case SDL_TEXTINPUT: {
      // Left Alt makes letters system characters; right Alt may be AltGr and types text.
      if (SDL_GetModState() & KMOD_LALT) break;
      // A double-byte character arrives as two messages, lead byte first.
      for (char c : utf8ToSjis(event.text.text)) {
        queue.push_back({.id = kMsgChar, .wParam = static_cast<unsigned char>(c)});
      }
      break;
    }
    default: break;
  }
}

// Reads the state SDL had at its last event pump, so it can run ahead of messages still waiting in
// the queue. Scancodes name physical keys, whereas virtualKey() follows the layout. Controller
// buttons do not show here; Controllers::held() answers for those.
bool keyDown(Key key) {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  auto either = [keys](SDL_Scancode a, SDL_Scancode b) { return keys[a] || keys[b]; };
  switch (key) {
    case Key::Ctrl: return either(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    case Key::Alt: return either(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    case Key::Shift: return either(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    case Key::Esc: return keys[SDL_SCANCODE_ESCAPE];
    case Key::Up: return keys[SDL_SCANCODE_UP];
    case Key::Down: return keys[SDL_SCANCODE_DOWN];
    case Key::Left: return keys[SDL_SCANCODE_LEFT];
    case Key::Right: return keys[SDL_SCANCODE_RIGHT];
    case Key::PageUp: return keys[SDL_SCANCODE_PAGEUP];
    case Key::PageDown: return keys[SDL_SCANCODE_PAGEDOWN];
    case Key::Enter: return either(SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER);
    case Key::Space: return keys[SDL_SCANCODE_SPACE];
    case Key::LeftButton: return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
    case Key::RightButton: return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) != 0;
  }
  return false;
}

}  // namespace tesmark::platform::sdl
