/*
 * Builds SDL cursors from a set of pictures and switches between them as time passes. set()
 * replaces all earlier state and shows the first step, tick() advances step_ against the caller's
 * millisecond clock, and nextChange() tells when the next tick() is due. Both set() and tick()
 * need times from the same clock, since stepStart_ is compared with them.
 */
#include "platform/sdl/sdl_cursor.h"

namespace tesmark::platform::sdl {

Cursor::~Cursor() { release(); }

void Cursor::release() {
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (SDL_Cursor* c : cursors_) {
    if (c) SDL_FreeCursor(c);
  }
  cursors_.clear();
  steps_.clear();
  step_ = 0;
}

void Cursor::set(const CursorImage& image, uint32_t now) {
  release();
  for (const CursorPicture& p : image.pictures) {
    SDL_Cursor* cursor = nullptr;
    if (p.width > 0 && p.height > 0 && p.bgra.size() == static_cast<size_t>(p.width) * p.height * 4) {
      // SDL copies the pixels into the cursor; the surface only lends them.
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.bgra.data()), p.width,
                                                                p.height, 32, p.width * 4, SDL_PIXELFORMAT_BGRA32);
      if (surface) {
        cursor = SDL_CreateColorCursor(surface, p.hotX, p.hotY);
        SDL_FreeSurface(surface);
      }
    }
    // A failed picture still takes its place as null, so the picture indices in the steps keep
    // matching.
    cursors_.push_back(cursor);
  }
  for (const CursorImage::Step& s : image.steps) {
    if (s.picture < cursors_.size()) steps_.push_back(s);
  }
  stepStart_ = now;
  showStep();
}

void Cursor::showStep() {
  SDL_Cursor* cursor = steps_.empty() ? nullptr : cursors_[steps_[step_].picture];
  SDL_SetCursor(cursor ? cursor : SDL_GetDefaultCursor());
}

void Cursor::tick(uint32_t now) {
  if (steps_.size() < 2) return;
  const size_t before = step_;
  // A step of 0 ms still shows for one pass; a long stall skips the steps it missed.
  for (size_t n = 0; n < steps_.size() && static_cast<int32_t>(now - stepStart_) >= static_cast<int32_t>(steps_[step_].ms); ++n) {
    stepStart_ += steps_[step_].ms;
    step_ = (step_ + 1) % steps_.size();
  }
  // Still late after a full round, so timing restarts from now: with steps of 100 and 50 ms begun
  // at 1000 and now at 1400, the loop ends on the first step with stepStart_ 1150, 250 ms behind,
  // and stepStart_ becomes 1400.
  if (static_cast<int32_t>(now - stepStart_) >= static_cast<int32_t>(steps_[step_].ms)) stepStart_ = now;
  if (step_ != before) showStep();
}

std::optional<uint32_t> Cursor::nextChange() const {
  if (steps_.size() < 2) return std::nullopt;
  return stepStart_ + steps_[step_].ms;
}

}  // namespace tesmark::platform::sdl
