// Small builders for surface tests: pictures with recognisable pixels, read back by position.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "graphics/surface.h"

namespace tesmark::testing {

using Bgr = std::array<uint8_t, 3>;

// floor(a * b / 255) by division, independent of the engine's tables and kernels.
inline int mul(int a, int b) { return a * b / 255; }

inline Bgr pixel(const Surface& s, int x, int y) {
  const uint8_t* p = s.picture.row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

inline void setPixel(Surface& s, int x, int y, Bgr c) {
  std::memcpy(s.picture.row(y) + 3 * x, c.data(), 3);
}

// A 24-bit surface whose pixel (x, y) is f(x, y).
inline Surface surface24(int w, int h, const std::function<Bgr(int, int)>& f) {
  Surface s;
  s.createPicture(w, h, 24);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) setPixel(s, x, y, f(x, y));
  }
  return s;
}

// An 8-bit surface whose index at (x, y) is f(x, y), with colour table entry i = table(i).
inline Surface surface8(int w, int h, const std::function<uint8_t(int, int)>& f,
                        const std::function<Bgr(int)>& table) {
  Surface s;
  s.createPicture(w, h, 8);
  for (int i = 0; i < 256; ++i) {
    const Bgr c = table(i);
    std::memcpy(s.picture.colors.data() + 4 * i, c.data(), 3);
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s.picture.row(y)[x] = f(x, y);
  }
  return s;
}

}  // namespace tesmark::testing
