// The transition effects: each brings the window from screenSurface to the composed
// sceneSurface over its duration, serving one window message between frames.
//
// The window shows what was last presented. Strip and push effects build each frame in
// workSurface, which starts as a copy of what the window shows, and present it whole, one
// present per frame; pixel effects present the surface they draw into.
#include "graphics/effects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/errors.h"
#include "graphics/blend.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "interaction/event_pump.h"
#include "interaction/wait_loop.h"

namespace tesmark {
namespace {

// The effect loops use blend's per-byte `mix`, fused here into single passes (the kernels
// chained with a copy and a select cost about 1.6 times as much per frame).
using blend::mix;

// The loops below run in blocks of 32 bytes: at -O2 the compiler vectorises only loops whose
// trip count is a known multiple of the vector width.
constexpr size_t kBlock = 32;

// d[i] = s[i] where the mask byte m[i] <= t.
void revealRow(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict m, size_t n,
               unsigned t) {
  for (size_t i = 0; i < n; ++i) d[i] = m[i] <= t ? s[i] : d[i];
}

// d[i] = M[new][o] + M[old][255 - o] with o = t - m[i] cut to 0..255: each byte fades over 255
// levels once t passes its mask value. Pixels not yet started stay old, finished ones are new.
void softRevealRow(uint8_t* __restrict d, const uint8_t* __restrict old, const uint8_t* __restrict nw,
                   const uint8_t* __restrict m, size_t n, int t) {
  const int16_t level = static_cast<int16_t>(t);
  auto opacity = [level](uint8_t mask) {
    const int16_t o = static_cast<int16_t>(level - mask);
    return static_cast<uint16_t>(o < 0 ? 0 : o > 255 ? 255 : o);
  };
  size_t i0 = 0;
  for (; i0 + kBlock <= n; i0 += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) {
      const size_t i = i0 + k;
      d[i] = mix(nw[i], opacity(m[i]), old[i]);
    }
  }
  for (size_t i = i0; i < n; ++i) d[i] = mix(nw[i], opacity(m[i]), old[i]);
}

// Moves the w x h picture of `s` by (dx, dy) in place; what moves out is lost, what is
// uncovered keeps its old pixels.
void scroll(Surface& s, int w, int h, int dx, int dy) {
  DibPicture& p = s.picture;
  if (dx != 0 && std::abs(dx) < w) {
    const size_t bytes = static_cast<size_t>(w - std::abs(dx)) * 3;
    for (int y = 0; y < h; ++y) {
      uint8_t* row = p.row(y);
      std::memmove(row + std::max(dx, 0) * 3, row + std::max(-dx, 0) * 3, bytes);
    }
  }
  if (dy != 0 && std::abs(dy) < h) {
    const size_t bytes = static_cast<size_t>(w) * 3;
    if (dy > 0) {
      for (int y = h - 1; y >= dy; --y) std::memcpy(p.row(y), p.row(y - dy), bytes);
    } else {
      for (int y = 0; y < h + dy; ++y) std::memcpy(p.row(y), p.row(y - dy), bytes);
    }
  }
}

// Every pixel of a b x b block of dst (w x h from the top left) takes the colour of the block's
// bottom-left pixel in src. The grid starts at the bottom-left corner; blocks at the top and
// right edges are cut to the picture.
void mosaic(Surface& dst, const Surface& src, int w, int h, int b) {
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int bottom = h - 1; bottom >= 0; bottom -= b) {
    const uint8_t* from = src.picture.row(bottom);
    for (int x0 = 0; x0 < w; x0 += b) {
      const int x1 = std::min(w, x0 + b);
      for (int x = x0; x < x1; ++x) std::memcpy(row.data() + x * 3, from + x0 * 3, 3);
    }
    for (int y = std::max(0, bottom - b + 1); y <= bottom; ++y) std::memcpy(dst.picture.row(y), row.data(), row.size());
  }
}

// One effect being run: its rectangle (cut to the screen), duration and the surfaces it uses.
struct EffectRun {
  Engine& e;
  int left, top, right, bottom;  // inclusive
  int duration;
  int width, height;             // of the screen

  Surface& screen() { return e.surfaces.screenSurface; }
  Surface& scene() { return e.surfaces.sceneSurface; }
  Surface& work() { return e.surfaces.workSurface; }
  int w() const { return right - left + 1; }
  int h() const { return bottom - top + 1; }
  size_t rowBytes() const { return static_cast<size_t>(w()) * 3; }
  uint8_t* at(Surface& s, int y) { return s.picture.row(y) + static_cast<size_t>(left) * 3; }

  void wholeScreen() {
    left = top = 0;
    right = width - 1;
    bottom = height - 1;
  }
  void present(const Surface& s) { e.platform.window().present(s.view(), {left, top, right + 1, bottom + 1}); }
  // workSurface as a copy of what the window shows in the rectangle.
  void mirrorWindow() { work().copyFrom(left, top, w(), h(), screen(), left, top); }
};

// Paces a level that climbs from 1 by `rate` levels over the duration: each call gives the
// level the clock has reached since the start, at least one more than the last, sleeping until
// the clock moves it on when it has not. Slow frames thus skip levels and the total time stays
// near the duration. A duration of 0 or less reaches the end at once.
class LevelPacer {
 public:
  LevelPacer(Engine& e, int duration, int rate, int last)
      : e_(e), duration_(duration), rate_(rate), last_(last), start_(e.platform.clock().ticks()) {}
  int next(int level) {
    if (duration_ <= 0) return last_;
    int64_t reached = reachedBy(e_.platform.clock().ticks());
    if (reached <= level) {
      // The moment the level passes `level`: (elapsed * rate) / duration >= level.
      const int64_t due = (static_cast<int64_t>(level) * duration_ + rate_ - 1) / rate_;
      const int64_t rest = due - static_cast<int64_t>(e_.platform.clock().ticks() - start_);
      if (rest > 0) e_.platform.clock().sleep(static_cast<uint32_t>(rest));
      reached = std::max<int64_t>(level + 1, reachedBy(e_.platform.clock().ticks()));
    }
    return static_cast<int>(std::min<int64_t>(reached, last_));
  }

 private:
  int64_t reachedBy(uint32_t now) const {
    return 1 + static_cast<int64_t>(now - start_) * rate_ / duration_;
  }
  Engine& e_;
  int64_t duration_;
  int64_t rate_;
  int last_;
  uint32_t start_;
};

// 2 to 5: 16-pixel blinds opening column by column (or row by row).
void blinds(EffectRun& r, bool columns, bool descending) {
  r.mirrorWindow();
  FramePacer pacer(r.e, r.duration / 16);
  for (int f = 0; f < 16; ++f) {
    pacer.startFrame();
    const int i = descending ? 15 - f : f;
    if (columns) {
      for (int x = r.left + i; x <= r.right; x += 16) r.work().copyFrom(x, r.top, 1, r.h(), r.scene(), x, r.top);
    } else {
      for (int y = r.top + i; y <= r.bottom; y += 16) r.work().copyFrom(r.left, y, r.w(), 1, r.scene(), r.left, y);
    }
    r.present(r.work());
    pacer.endFrame();
  }
}

// 6 to 9: a curtain of 24 teeth, 23 pixels apart, sweeping across the screen.
void curtain(EffectRun& r, bool columns, bool descending) {
  const int64_t limit = columns ? static_cast<int64_t>(r.width) * 1170 / 640 - 1
                                : static_cast<int64_t>(r.height) * 1010 / 480 - 1;
  const int64_t frame = columns ? static_cast<int64_t>(r.width) * r.duration / 640 / 48
                                : static_cast<int64_t>(r.height) * r.duration / 480 / 42;
  r.mirrorWindow();
  FramePacer pacer(r.e, frame);
  auto drawFrame = [&](int64_t base) {
    pacer.startFrame();
    for (int k = 0; k < 24; ++k) {
      const int64_t v = base - 23 * k;
      if (columns && v >= r.left && v <= r.right) {
        r.work().copyFrom(static_cast<int>(v), r.top, 1, r.h(), r.scene(), static_cast<int>(v), r.top);
      } else if (!columns && v >= r.top && v <= r.bottom) {
        r.work().copyFrom(r.left, static_cast<int>(v), r.w(), 1, r.scene(), r.left, static_cast<int>(v));
      }
    }
    r.present(r.work());
    pacer.endFrame();
  };
  if (descending) {
    for (int64_t base = limit; base >= 0; base -= 24) drawFrame(base);
  } else {
    for (int64_t base = 0; base <= limit; base += 24) drawFrame(base);
  }
}

// 11 to 14: the window's picture pushed out by the new scene entering from one edge.
void push(EffectRun& r, int number) {
  const int W = r.width, H = r.height;
  const bool horizontal = number == 11 || number == 12;
  const int frames = horizontal ? W / 8 : H / 6;
  const int64_t frame = horizontal ? static_cast<int64_t>(W) * r.duration / 640 / 80
                                   : static_cast<int64_t>(H) * r.duration / 480 / 80;
  r.mirrorWindow();
  FramePacer pacer(r.e, frame);
  Surface& work = r.work();
  for (int f = 0; f < frames; ++f) {
    pacer.startFrame();
    switch (number) {
      case 11:  // enters from the left
        scroll(work, W, H, 8, 0);
        work.copyFrom(0, 0, 8, H, r.scene(), W - 8 - 8 * f, 0);
        break;
      case 12:  // from the right
        scroll(work, W, H, -8, 0);
        work.copyFrom(W - 8, 0, 8, H, r.scene(), 8 * f, 0);
        break;
      case 13:  // from the top
        scroll(work, W, H, 0, 6);
        work.copyFrom(0, 0, W, 6, r.scene(), 0, H - 6 - 6 * f);
        break;
      default:  // 14, from the bottom
        scroll(work, W, H, 0, -6);
        work.copyFrom(0, H - 6, W, 6, r.scene(), 0, 6 * f);
        break;
    }
    r.present(work);
    pacer.endFrame();
  }
}

// 10: the old picture fades into the new, half of the bytes per frame.
void crossfade(EffectRun& r) {
  r.mirrorWindow();
  LevelPacer pacer(r.e, r.duration, 256, 255);
  int a = 1;
  unsigned p = 0;
  for (;;) {
    p = 1 - p;
    for (int y = r.top; y <= r.bottom; ++y) {
      blend::crossfadeAlternate(r.at(r.work(), y), r.at(r.screen(), y), r.at(r.scene(), y), r.rowBytes(),
                                static_cast<unsigned>(a), p);
    }
    r.present(r.work());
    if (a == 255) return;
    pumpOneMessage(r.e);
    a = pacer.next(a);
  }
}

// The mask of 15 and 18: the first cell of the effect's picture tiled over the screen, as one
// byte (the blue one) repeated for each byte of each pixel of the rectangle, row after row.
std::vector<uint8_t> tiledMask(EffectRun& r, std::string_view image) {
  Surface& work = r.work();
  {
    Surface mask;
    loadWithJpegFallback(r.e, mask, image);
    const int cw = mask.cellWidth(), ch = mask.pictureHeight();
    if (cw > 0 && ch > 0) {
      for (int y = 0; y < r.height; y += ch) {
        for (int x = 0; x < r.width; x += cw) work.copyFrom(x, y, cw, ch, mask, 0, 0);
      }
    } else {
      work.fillRect(0, 0, r.width, r.height, 0);  // no mask: everything changes at once
    }
  }
  std::vector<uint8_t> m(r.rowBytes() * r.h());
  uint8_t* out = m.data();
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* row = r.at(work, y);
    for (size_t i = 0; i < r.rowBytes(); i += 3) std::memset(out + i, row[i], 3);
    out += r.rowBytes();
  }
  return m;
}

// 15: the pixels change where the mask is darkest first.
void maskedWipe(EffectRun& r, std::string_view image) {
  const std::vector<uint8_t> m = tiledMask(r, image);
  LevelPacer pacer(r.e, r.duration, 256, 255);
  for (int t = 1; t < 255;) {
    for (int y = r.top, j = 0; y <= r.bottom; ++y, ++j) {
      revealRow(r.at(r.screen(), y), r.at(r.scene(), y), m.data() + j * r.rowBytes(), r.rowBytes(),
                static_cast<unsigned>(t));
    }
    r.present(r.screen());
    pumpOneMessage(r.e);
    t = pacer.next(t);
  }
}

// 18: as 15, each pixel fading in over 255 levels from the moment the level passes its mask.
void softMaskedWipe(EffectRun& r, std::string_view image) {
  const std::vector<uint8_t> m = tiledMask(r, image);
  std::vector<uint8_t> old(r.rowBytes() * r.h());
  for (int y = r.top, j = 0; y <= r.bottom; ++y, ++j) std::memcpy(old.data() + j * r.rowBytes(), r.at(r.screen(), y), r.rowBytes());
  LevelPacer pacer(r.e, r.duration, 512, 512);
  for (int t = 1; t < 512;) {
    for (int y = r.top, j = 0; y <= r.bottom; ++y, ++j) {
      const size_t offset = j * r.rowBytes();
      softRevealRow(r.at(r.screen(), y), old.data() + offset, r.at(r.scene(), y), m.data() + offset, r.rowBytes(), t);
    }
    r.present(r.screen());
    pumpOneMessage(r.e);
    t = pacer.next(t);
  }
}

constexpr int kMosaicBlocks[] = {5, 10, 20, 40, 80, 160};

// 16: the old picture breaks into ever coarser blocks and stays so; the scene is not shown.
void mosaicOut(EffectRun& r) {
  r.work().copyFrom(0, 0, r.width, r.height, r.screen(), 0, 0);
  FramePacer pacer(r.e, r.duration / 10);
  for (int b : kMosaicBlocks) {
    pacer.startFrame();
    mosaic(r.screen(), r.work(), r.width, r.height, b);
    r.present(r.screen());
    pacer.endFrame();
  }
}

// 17: the new picture forms from ever finer blocks.
void mosaicIn(EffectRun& r) {
  FramePacer pacer(r.e, r.duration / 10);
  for (int i = std::size(kMosaicBlocks) - 1; i >= 0; --i) {
    pacer.startFrame();
    mosaic(r.screen(), r.scene(), r.width, r.height, kMosaicBlocks[i]);
    r.present(r.screen());
    pacer.endFrame();
  }
}

// 90: the screen stays as it is for the duration while messages are served.
void hold(EffectRun& r) {
  const int64_t frame = r.duration / 10;
  FramePacer pacer(r.e, frame);
  for (int f = 0; f < 10; ++f) {
    pacer.startFrame();
    pacer.messageStep(r.height);
    r.present(r.screen());
    pacer.sleepRest();
  }
}

void sleepBlank(Engine& e) { e.platform.clock().sleep(static_cast<uint32_t>(std::max(e.effects.blank, 0))); }

}  // namespace

std::array<EffectEntry, 256> defaultEffectTable() {
  std::array<EffectEntry, 256> t{};
  t[0] = {0, 0, ""};
  t[1] = {1, 0, ""};
  return t;
}

void resetEffectCycleSettings(EffectState& effects) {
  effects.table = defaultEffectTable();
  effects.windowEffect.number = 1;
}

void runEffect(Engine& e, int number, int duration, std::string_view image, std::optional<InclusiveRect> area) {
  if (number == -1) reportError(e, "エラー", "未定義のエフェクトを使いました");
  if (number == 0) return;
  const int W = e.screenWidth, H = e.screenHeight;
  const InclusiveRect a = area.value_or(InclusiveRect{0, 0, W - 1, H - 1});
  e.scene.dirty = {0, 0, 0, 0};
  EffectRun r{e, std::max(a.left, 0), std::max(a.top, 0), std::min(a.right, W - 1), std::min(a.bottom, H - 1),
              duration, W, H};

  const EffectState& fx = e.effects;
  if (fx.speed == 1) r.duration /= 2;
  if (fx.speed == 2) number = 1;
  if (ctrlSkipHeld(e) || e.input.skipMode) {
    if (fx.cut) {
      number = 1;
    } else {
      r.duration /= 8;
    }
  }
  if (number < 1 || number > 90 || (number > 18 && number < 90)) {
    reportError(e, "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");
  }

  switch (number) {
    case 16:
      r.wholeScreen();
      mosaicOut(r);
      sleepBlank(e);
      addDirtyRect(e, 0, 0, W, H);
      return;
    case 90:
      r.wholeScreen();
      hold(r);
      sleepBlank(e);
      addDirtyRect(e, 0, 0, W, H);
      return;
    case 11: case 12: case 13: case 14: case 17:
      r.wholeScreen();
      break;
    default:
      break;
  }
  if (r.w() > 0 && r.h() > 0) {
    switch (number) {
      case 2: blinds(r, true, false); break;
      case 3: blinds(r, true, true); break;
      case 4: blinds(r, false, false); break;
      case 5: blinds(r, false, true); break;
      case 6: curtain(r, true, false); break;
      case 7: curtain(r, true, true); break;
      case 8: curtain(r, false, false); break;
      case 9: curtain(r, false, true); break;
      case 10: crossfade(r); break;
      case 11: case 12: case 13: case 14: push(r, number); break;
      case 15: maskedWipe(r, image); break;
      case 17: mosaicIn(r); break;
      case 18: softMaskedWipe(r, image); break;
      default: break;  // 1: nothing but the common end
    }
  }

  // The common end: the screen picture becomes the scene in the rectangle, and the window too.
  if (r.w() > 0 && r.h() > 0) {
    r.screen().copyFrom(r.left, r.top, r.w(), r.h(), r.scene(), r.left, r.top);
    r.present(r.screen());
  }
  if (number != 1) sleepBlank(e);
}

}  // namespace tesmark
