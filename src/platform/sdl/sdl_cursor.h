// The pointer's picture: SDL colour cursors made from a CursorImage, stepped through by the
// platform's pump when the cursor is animated.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace tesmark::platform::sdl {

class Cursor {
 public:
  Cursor() = default;
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Shows `image` from now on (an empty image: the system arrow). Pictures SDL cannot make
  // into cursors leave the arrow.
  void set(const CursorImage& image, uint32_t now);
  // Moves an animated cursor on to the step the clock has reached.
  void tick(uint32_t now);
  // When the shown step ends; nullopt for a still cursor.
  std::optional<uint32_t> nextChange() const;

 private:
  void release();
  void showStep();

  std::vector<SDL_Cursor*> cursors_;  // one per picture; null where SDL refused it
  std::vector<CursorImage::Step> steps_;
  size_t step_ = 0;
  uint32_t stepStart_ = 0;
};

}  // namespace tesmark::platform::sdl
