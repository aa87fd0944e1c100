// The picture a window keeps of what it shows, in the engine's layout, and the three ways the
// engine draws into it: a block copied, the whole screen moved (the shakes), a block stretched
// (`blt`). Both backends keep one, so screenshots and read-backs see what a player sees.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace tesmark::platform {

// The block `from` of `source` stretched onto the block `to` of `target`: each target pixel
// takes the source pixel at the same fraction of the block (nearest pixel, as a colour-on-colour
// block stretch does). Target pixels whose source falls outside `source` keep their colour;
// blocks of no width or height draw nothing. Returns the rectangle of `target` drawn into.
Rect stretchBlock(const PixelTarget& target, const PixelView& source, const Rect& from, const Rect& to);

class WindowPicture {
 public:
  // A black picture of the new size.
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  PixelView view() const { return {bits_.data(), width_, height_, stride_}; }
  PixelTarget target() { return {bits_.data(), width_, height_, stride_}; }

  // Each returns the rectangle of the window that changed (empty when none did).
  // `area` of `screen` into the same place, cut to both pictures.
  Rect copy(const PixelView& screen, const Rect& area);
  // The whole of `screen` moved by (dx, dy); what it does not cover is black.
  Rect shifted(const PixelView& screen, int dx, int dy);
  // The block `from` of `source` stretched onto the block `to` (stretchBlock).
  Rect stretched(const PixelView& source, const Rect& from, const Rect& to);

 private:
  uint8_t* row(int y) { return bits_.data() + static_cast<size_t>(height_ - 1 - y) * stride_; }

  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<uint8_t> bits_;
};

}  // namespace tesmark::platform
