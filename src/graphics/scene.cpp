// The scene's dirty rectangle, its composition into sceneSurface, and the effect arguments that
// most scene commands end with.
#include "graphics/scene.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/effects.h"
#include "interaction/interaction_settings.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// Whether `s` drawn at (x, y) puts an opaque pixel on every pixel of the screen, so that what
// lies below it need not be drawn.
bool coversScreen(const Surface& s, int x, int y, int width, int height) {
  const DibPicture& p = s.picture;
  const bool drawable = (p.bitCount() == 24 && p.colorCount == 0) || (p.bitCount() == 8 && p.colorCount == 256);
  if (s.empty() || !drawable || s.transparency != Transparency::Copy) return false;
  // A constant alpha below 255 lets the background show through, so 255 or no alpha at all counts
  // as opaque.
  if (s.alpha != 255 && s.alpha != kNoAlpha) return false;
  if (s.cell < 0 || s.cell >= s.cellCount) return false;
  // One cell must span the screen by itself: at x = -10 on a 640-pixel screen a cell 650 wide just
  // passes, since -10 + 650 = 640.
  return x <= 0 && y <= 0 && static_cast<int64_t>(x) + s.cellWidth() >= width &&
         static_cast<int64_t>(y) + s.pictureHeight() >= height;
}

void invert(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
}

// The colour filters over w x h pixels of sceneSurface from (left, top).
void applyFilters(Engine& e, int left, int top, int w, int h) {
  const Scene& sc = e.scene;
  const bool negative = sc.negaMode == 1 || sc.negaMode == 2;  // other values invert nothing
  if (!negative && !sc.monochrome) return;
  Surface& scene = e.surfaces.sceneSurface;
  const size_t bytes = static_cast<size_t>(w) * 3;
  if (!sc.monochrome) {
    for (int y = top; y < top + h; ++y) invert(scene.picture.row(y) + static_cast<size_t>(left) * 3, bytes);
    return;
  }
  // One lookup a pixel by the sum of its three bytes: the inversion before the tint (mode 1)
  // turns the sum s into 765 - s, the one after it (mode 2) inverts the tinted colour.
  auto level = [](int v) { return std::clamp(v, 0, 255); };
  // Blue, green, red, the byte order of the rows. The values are clamped because they index
  // mulTable.
  const int tint[3] = {level(sc.monoBlue), level(sc.monoGreen), level(sc.monoRed)};
  std::array<std::array<uint8_t, 4>, 766> bySum{};
  for (int sum = 0; sum < 766; ++sum) {
    const int g = (sc.negaMode == 1 ? 765 - sum : sum) / 3;
    for (int c = 0; c < 3; ++c) {
      // For sum 300 and monoRed 128 the red byte is 100 * 128 / 255 = 50 without inversion, 155 *
      // 128 / 255 = 77 in mode 1 and 255 - 50 = 205 in mode 2.
      const uint8_t v = mulTable[g][tint[c]];
      bySum[sum][c] = sc.negaMode == 2 ? static_cast<uint8_t>(255 - v) : v;
    }
  }
  for (int y = top; y < top + h; ++y) {
    uint8_t* p = scene.picture.row(y) + static_cast<size_t>(left) * 3;
    // The index is summed before memcpy overwrites the pixel, so the tint can work in place.
    for (size_t i = 0; i < bytes; i += 3) std::memcpy(p + i, bySum[p[i] + p[i + 1] + p[i + 2]].data(), 3);
  }
}

[[noreturn]] void undefinedEffect(Engine& e) { reportError(e, "エラー", "未定義のエフェクトを使いました"); }

}  // namespace

bool optionalComma(Engine& e) {
  skipBlanks(e);
  if (e.script.cur() != ',') return false;
  ++e.script.position;
  return true;
}

void checkPictureName(Engine& e, std::string_view name) {
  if (name.size() > kMaxPictureName) {
    reportError(e, "エラー", "画像の名前が長すぎます（255バイトまで）：%s", name);
  }
}

// Unites the old rectangle with the new one and cuts the result to the screen; an empty one is
// replaced instead, or (0, 0) would stay inside. A rectangle wholly off the screen comes out
// inverted: on a 640-pixel screen 700..800 becomes 700..639, for which composeScene gets a
// negative width and draws nothing.
void addDirtyRect(Engine& e, int left, int top, int right, int bottom) {
  InclusiveRect& d = e.scene.dirty;
  if (d.left == 0 && d.top == 0 && d.right == 0 && d.bottom == 0) {
    d = {left, top, right, bottom};
  } else {
    d = {std::min(d.left, left), std::min(d.top, top), std::max(d.right, right), std::max(d.bottom, bottom)};
  }
  d.left = std::max(d.left, 0);
  d.top = std::max(d.top, 0);
  d.right = std::min(d.right, e.screenWidth - 1);
  d.bottom = std::min(d.bottom, e.screenHeight - 1);
}

void addSurfaceRect(Engine& e, const Surface& s, int x, int y) {
  addDirtyRect(e, x, y, x + s.cellWidth() + 1, y + s.pictureHeight() + 1);
}

// Layers go down from back to front: background, sprites from 255 down to humanz + 1, standing
// pictures, sprites from humanz down to 0. A lower sprite number therefore lies in front of a
// higher one. The text window comes before the front sprites with windowBehind, and otherwise
// last, above the filters and the bars.
void composeScene(Engine& e, std::optional<InclusiveRect> area) {
  const int width = e.screenWidth, height = e.screenHeight;
  const InclusiveRect r = area.value_or(InclusiveRect{0, 0, width - 1, height - 1});
  const int left = std::max(r.left, 0), top = std::max(r.top, 0);
  // One pixel more than the rectangle right and below, cut at the screen.
  const int w = std::min(r.right - left + 2, width - left);
  const int h = std::min(r.bottom - top + 2, height - top);
  if (w <= 0 || h <= 0) return;
  const InclusiveRect clip{left, top, r.right + 1, r.bottom + 1};
  const InclusiveRect drawn{left, top, left + w - 1, top + h - 1};
  const ScreenSize screen{width, height};

  Scene& sc = e.scene;
  ScreenSurfaces& s = e.surfaces;
  Surface& scene = s.sceneSurface;
  const bool spritesShown = !sc.allSpritesHidden;
  const bool standShown = spritesShown || sc.keepStanding;
  const bool sayaMenu = sc.rightMenuOpen && e.rightClick && e.rightClick->modeSaya;
  const int firstSprite = sayaMenu ? 10 : 0;
  // With 255 the back pass is empty and all sprites lie in front of the standing pictures; -1
  // would put them all behind.
  const int humanz = std::clamp(sc.humanz, -1, kSprites - 1);
  auto spriteDrawn = [&](int n) { return !sc.sprites[n].name.empty() && sc.sprites[n].visible != 0; };

  // Looks for a picture that hides the whole background, whose copy can then be left out. The
  // tests must match those of the drawing below: counting a sprite that is not drawn would leave
  // the last composition's pixels in the area.
  bool covered = false;
  if (spritesShown) {
    for (int n = firstSprite; n < kSprites && !covered; ++n) {
      covered = spriteDrawn(n) && coversScreen(s.spriteSurface[n], sc.sprites[n].x, sc.sprites[n].y, width, height);
    }
  }
  if (standShown) {
    for (int k = 0; k < 3 && !covered; ++k) {
      covered = !sc.stand[k].name.empty() && coversScreen(s.standSurface[k], sc.stand[k].x, sc.stand[k].y, width, height);
    }
  }

  if (!covered) {
    if (sc.bgX == -1) {
      scene.copyFrom(left, top, w, h, s.bgSurface, left, top);
    } else {
      scene.fillRect(left, top, left + w, top + h, 0);
      // Source position of the area's corner. With bgX = 40 and left = 0, sx is -40, which
      // copyFrom turns into a shift of 40 pixels to the right; bgWidth - sx then ends the copy at
      // the right edge of the placement, 40 + bgWidth.
      const int sx = left - sc.bgX, sy = top - sc.bgY;
      scene.copyFrom(left, top, std::min(w, sc.bgWidth - sx), std::min(h, sc.bgHeight - sy), s.bgSurface, sx, sy);
    }
  }

  auto drawSprites = [&](int from, int to) {  // from down to `to`, inclusive
    if (!spritesShown) return;
    for (int n = from; n >= std::max(to, firstSprite); --n) {
      if (spriteDrawn(n)) s.spriteSurface[n].drawOnto(scene, clip, sc.sprites[n].x, sc.sprites[n].y, screen);
    }
  };
  drawSprites(kSprites - 1, humanz + 1);
  if (standShown) {
    for (int k = 0; k < 3; ++k) {
      if (!sc.stand[k].name.empty()) s.standSurface[k].drawOnto(scene, clip, sc.stand[k].x, sc.stand[k].y, screen);
    }
  }
  const bool window = windowInScene(e);
  if (window && sc.windowBehind) applyTextLayer(e, drawn);
  drawSprites(humanz, 0);
  // Inversion works in place, so it needs the area freshly drawn: a second pass over old pixels
  // would turn them back. Bars and numbers come after it and keep their own colours.
  applyFilters(e, left, top, w, h);
  if (!sayaMenu) drawBarsAndNumbers(e, drawn);
  if (window && !sc.windowBehind) applyTextLayer(e, drawn);
}

// Takes either the number of an entry in effects.table or, with a comma after it, the effect
// spelled out as number, duration and optional image. Both forms compose the dirty rectangle first
// and then hand the same rectangle to runEffect.
void readEffectAndShow(Engine& e) {
  const int n = readNumber(e);
  if (optionalComma(e)) {
    const int duration = readNumber(e);
    std::string image;
    if (optionalComma(e)) {
      image = readString(e);
      checkPictureName(e, image);
    }
    const InclusiveRect area = e.scene.dirty;
    composeScene(e, area);
    runEffect(e, n, duration, image, area);
    return;
  }
  // Effect 0 shows nothing here; the dirty rectangle stays and goes on growing until a later
  // effect.
  if (n == 0) return;
  if (n < 0 || n >= static_cast<int>(e.effects.table.size())) undefinedEffect(e);
  const EffectEntry entry = e.effects.table[n];
  const InclusiveRect area = e.scene.dirty;
  composeScene(e, area);
  runEffect(e, entry.number, entry.duration, entry.image, area);
}

// The picture must be loaded first, since its size sets the corner: centre 320 and width 200 give
// x = 220, baseline 480 and height 400 give y = 80.
void placeStanding(Engine& e, int k) {
  const Surface& s = e.surfaces.standSurface[k];
  e.scene.stand[k].x = e.scene.standCentre[k] - s.cellWidth() / 2;
  e.scene.stand[k].y = e.scene.standBaseline - s.pictureHeight();
}

int checkSpriteNumber(Engine& e, int n) {
  if (n < 0 || n >= kSprites) {
    reportError(e, "エラー", "スプライト番号" + std::to_string(n) + "は0から255の範囲にありません。");
  }
  return n;
}

// Each pass takes one step: "P3,1C4" shows sprite 3 at cell 1, then hides sprite 4. Steps before a
// faulty one have already taken effect when the error is reported.
void runButtonCommand(Engine& e, std::string_view commands) {
  const std::string text(commands);  // zero-terminated for the number reader
  const char* p = text.c_str();
  while (*p) {
    const char c = *p++;
    if (c != 'C' && c != 'c' && c != 'P' && c != 'p') {
      reportError(e, "エラー", "拡張ボタン指定が間違っています。");
    }
    const int n = checkSpriteNumber(e, parseDecimal(e, p));
    int cell = 0;
    const bool show = c == 'P' || c == 'p';
    if (show && *p == ',') {
      ++p;
      cell = parseDecimal(e, p);
    }
    SpriteSlot& slot = e.scene.sprites[n];
    Surface& s = e.surfaces.spriteSurface[n];
    slot.visible = show ? 1 : 0;
    if (show) s.cell = cell;
    addSurfaceRect(e, s, slot.x, slot.y);
  }
}

// Settings made in the define block, such as humanz, windowBehind, keepStanding and the background
// placement, keep their values.
void resetScene(Engine& e) {
  Scene& sc = e.scene;
  ScreenSurfaces& s = e.surfaces;
  sc.bgName.clear();
  s.bgSurface.createPicture(e.screenWidth, e.screenHeight);
  for (int k = 0; k < 3; ++k) {
    sc.stand[k] = {};
    s.standSurface[k].releasePicture();
  }
  for (int n = 0; n < kSprites; ++n) {
    sc.sprites[n] = {};
    s.spriteSurface[n].releasePicture();
  }
  sc.allSpritesHidden = false;
  sc.negaMode = 0;
  sc.monochrome = false;
  sc.bars.fill({});
  sc.numbers.fill({});
  sc.dirty = {0, 0, 0, 0};
  s.sceneSurface.fillRect(0, 0, e.screenWidth, e.screenHeight, 0);
  s.screenSurface.fillRect(0, 0, e.screenWidth, e.screenHeight, 0);
  e.platform.window().present(s.screenSurface.view(), {0, 0, e.screenWidth, e.screenHeight});
}

}  // namespace tesmark
