// Small builders for surface tests: pictures with recognisable pixels, read back by position.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/bmp.h"
#include "graphics/surface.h"
#include "support/script_runner.h"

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

using Paint = std::function<Bgr(int, int)>;

// The expected picture, painted the way the layers stack.
struct Canvas {
  Canvas(int w, int h, Paint f) : w(w), h(h), px(static_cast<size_t>(w) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = f(x, y);
  }
  Bgr& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  // A picture of pw x ph at (x, y); `opacity` < 0 copies, else blends D*(255-a) + S*a.
  void paint(int x, int y, int pw, int ph, const Paint& f, int opacity = -1) {
    for (int j = 0; j < ph; ++j)
      for (int i = 0; i < pw; ++i) {
        if (x + i < 0 || y + j < 0 || x + i >= w || y + j >= h) continue;
        Bgr& d = at(x + i, y + j);
        const Bgr s = f(i, j);
        for (int c = 0; c < 3; ++c) d[c] = opacity < 0 ? s[c] : mul(d[c], 255 - opacity) + mul(s[c], opacity);
      }
  }
  int w, h;
  std::vector<Bgr> px;
};

// Compares the whole picture and reports the first differing pixel.
inline void expectPicture(const platform::PixelView& v, Canvas& want) {
  ASSERT_EQ(v.width, want.w);
  ASSERT_EQ(v.height, want.h);
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x) {
      const uint8_t* p = v.row(y) + 3 * x;
      const Bgr got{p[0], p[1], p[2]};
      ASSERT_EQ(got, want.at(x, y)) << "at " << x << "," << y;
    }
}

// Writes a picture under its file name and under the tag ":c;name", so the tag finds it as an
// opaque picture whether or not the loader reads the prefix.
inline void writePicture(const GameFolder& folder, const std::string& name, int w, int h, const Paint& f) {
  const std::vector<uint8_t> bytes = encodeBmpFile(surface24(w, h, f).picture);
  const std::string raw(bytes.begin(), bytes.end());
  folder.write(name, raw, true);
  folder.write(":c;" + name, raw, true);
}

}  // namespace tesmark::testing
