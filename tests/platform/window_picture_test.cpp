// The window picture both backends keep: blocks copied, the screen moved on black, blocks
// stretched, against pictures computed here.
#include <gtest/gtest.h>

#include "graphics/picture_helpers.h"
#include "platform/window_picture.h"

namespace tesmark::testing {
namespace {

Bgr pattern(int x, int y) { return {static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(10 * y + 2), 99}; }
Bgr black(int, int) { return {0, 0, 0}; }

TEST(WindowPicture, ShiftedScreenLeavesBlackStrips) {
  const Surface screen = surface24(8, 6, pattern);
  for (auto [dx, dy] : {std::pair{0, 0}, {3, -2}, {-1, 4}, {9, 0}, {0, -7}}) {
    SCOPED_TRACE(::testing::Message() << dx << "," << dy);
    platform::WindowPicture w;
    w.resize(8, 6);
    w.copy(surface24(8, 6, [](int, int) { return Bgr{7, 7, 7}; }).view(), {0, 0, 8, 6});
    const platform::Rect changed = w.shifted(screen.view(), dx, dy);
    EXPECT_EQ((std::array{changed.left, changed.top, changed.right, changed.bottom}), (std::array{0, 0, 8, 6}));
    Canvas want(8, 6, black);
    want.paint(dx, dy, 8, 6, pattern);
    expectPicture(w.view(), want);
  }
}

TEST(WindowPicture, StretchedBlocks) {
  const Surface source = surface24(10, 8, pattern);
  struct Case {
    const char* name;
    platform::Rect from, to;
    Paint block;  // the picture drawn at to.left, to.top
    int w, h;     // its size (cut to the window)
  };
  const Case cases[] = {
      {"same size", {2, 1, 6, 4}, {1, 1, 5, 4}, [](int x, int y) { return pattern(2 + x, 1 + y); }, 4, 3},
      {"twice", {0, 0, 3, 2}, {2, 2, 8, 6}, [](int x, int y) { return pattern(x / 2, y / 2); }, 6, 4},
      {"half", {0, 0, 8, 8}, {0, 0, 4, 4}, [](int x, int y) { return pattern(2 * x, 2 * y); }, 4, 4},
      {"past the window", {0, 0, 4, 4}, {10, 8, 18, 16}, [](int x, int y) { return pattern(x / 2, y / 2); }, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WindowPicture w;
    w.resize(12, 10);
    w.stretched(source.view(), c.from, c.to);
    Canvas want(12, 10, black);
    want.paint(c.to.left, c.to.top, c.w, c.h, c.block);
    expectPicture(w.view(), want);
  }
  // A source block reaching outside the picture leaves those window pixels as they were.
  platform::WindowPicture w;
  w.resize(12, 10);
  w.stretched(source.view(), {8, 6, 12, 10}, {0, 0, 4, 4});
  Canvas want(12, 10, black);
  want.paint(0, 0, 2, 2, [](int x, int y) { return pattern(8 + x, 6 + y); });
  expectPicture(w.view(), want);
  // Blocks as large as numbers go keep to the pictures.
  w.stretched(source.view(), {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  w.stretched(source.view(), {0, 0, 10, 8}, {INT32_MIN, 0, INT32_MAX, 10});
  // Blocks of no size draw nothing.
  EXPECT_TRUE(w.stretched(source.view(), {0, 0, 0, 5}, {0, 0, 4, 4}).empty());
  EXPECT_TRUE(w.stretched(source.view(), {0, 0, 5, 5}, {4, 4, 4, 8}).empty());
}

}  // namespace
}  // namespace tesmark::testing
