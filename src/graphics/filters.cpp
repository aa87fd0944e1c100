// The colour filters, bar graphs and number displays that the composition draws over the scene,
// and the commands that set them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/text_draw.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// The intersection of two inclusive rectangles; false when they do not meet.
bool intersect(const InclusiveRect& a, const InclusiveRect& b, InclusiveRect& out) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return out.left <= out.right && out.top <= out.bottom;
}

// How far a bar reaches to the right: its width, or further when the value passes the maximum.
int barLength(const BarSlot& b) {
  if (b.maximum == 0) return 0;
  const int64_t length = int64_t{b.width} * b.value / b.maximum;
  return static_cast<int>(std::clamp<int64_t>(length, INT32_MIN / 2, INT32_MAX / 2));
}

InclusiveRect barRect(const BarSlot& b) {
  return {b.x, b.y, static_cast<int>(std::min<int64_t>(int64_t{b.x} + std::max(b.width, barLength(b)), INT32_MAX)),
          static_cast<int>(std::min<int64_t>(int64_t{b.y} + b.height, INT32_MAX))};
}

InclusiveRect numberRect(const NumberSlot& n) {
  return {n.x, n.y, static_cast<int>(std::clamp<int64_t>(int64_t{n.x} + 3 * int64_t{n.a}, INT32_MIN, INT32_MAX)),
          static_cast<int>(std::clamp<int64_t>(int64_t{n.y} + n.b, INT32_MIN, INT32_MAX))};
}

void addRect(Engine& e, const InclusiveRect& r) { addDirtyRect(e, r.left, r.top, r.right, r.bottom); }

// A colour given as 0xRRGGBB, as fillRect takes it (red in the low byte).
uint32_t fillColour(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// The part of `picture` inside `clip` as a target of its own, so nothing is drawn outside it.
PixelTarget clippedTarget(DibPicture& picture, const InclusiveRect& clip) {
  const int w = clip.right - clip.left + 1, h = clip.bottom - clip.top + 1;
  uint8_t* bits = picture.bits.data() + static_cast<size_t>(picture.height - clip.top - h) * picture.stride +
                  static_cast<size_t>(clip.left) * 3;
  return PixelTarget{bits, w, h, picture.stride};
}

// The value's characters, each a wide and b high in a cell of its own, in the colour.
void drawNumberText(Engine& e, const PixelTarget& target, int x, int y, const NumberSlot& n, std::string_view text) {
  // A cell of width 2a holds a half-width character a wide.
  const TextStyle style{GlyphFont{std::string(kDefaultFaceSjis), 2 * n.a, n.b, false, false},
                        Rgb{static_cast<uint8_t>(n.colour >> 16), static_cast<uint8_t>(n.colour >> 8),
                            static_cast<uint8_t>(n.colour)}};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') drawTextCell(e, target, x + static_cast<int>(i) * n.a, y, text.substr(i, 1), style);
  }
}

int checkSlot(Engine& e, int n, int count, const char* what) {
  if (n < 0 || n >= count) {
    reportError(e, "エラー", std::string(what) + "番号" + std::to_string(n) + "は0から" + std::to_string(count - 1) +
                                 "の範囲にありません。");
  }
  return n;
}

uint32_t readColourArgumentOrReport(Engine& e) {
  uint32_t rgb = 0;
  if (!readColourArgument(e, rgb)) {
    reportError(e, "構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
  }
  return rgb;
}

void wholeScreenDirty(Engine& e) { addDirtyRect(e, 0, 0, e.screenWidth, e.screenHeight); }

void negaCommand(Engine& e) {
  e.scene.negaMode = readNumber(e);
  wholeScreenDirty(e);
}

void monocroCommand(Engine& e) {
  Scene& sc = e.scene;
  uint32_t rgb = 0;
  if (readColourArgument(e, rgb)) {
    sc.monochrome = true;
    sc.monoRed = static_cast<int>(rgb >> 16);
    sc.monoGreen = static_cast<int>(rgb >> 8 & 0xFF);
    sc.monoBlue = static_cast<int>(rgb & 0xFF);
  } else if (isWordStart(peekArgument(e)) && readWord(e) == "off") {
    sc.monochrome = false;
  } else {
    reportError(e, "構文エラー",
                "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。");
  }
  wholeScreenDirty(e);
}

// bar and prnum: the slot number, the slot's numbers in order, then "#rrggbb". The area the
// slot covered and the one it covers now are drawn again by the next effect.
template <typename Slot, size_t N, size_t F>
void setSlot(Engine& e, std::array<Slot, N>& slots, const char* what, const std::array<int Slot::*, F>& fields,
             InclusiveRect (*rect)(const Slot&)) {
  const int n = checkSlot(e, readNumber(e), static_cast<int>(N), what);
  Slot slot;
  for (int Slot::*field : fields) {
    expectComma(e);
    slot.*field = readNumber(e);
  }
  expectComma(e);
  slot.colour = readColourArgumentOrReport(e);
  if (slots[n].x != -1) addRect(e, rect(slots[n]));
  slots[n] = slot;
  addRect(e, rect(slot));
}

void barCommand(Engine& e) {
  setSlot(e, e.scene.bars, "バー",
          std::array{&BarSlot::value, &BarSlot::x, &BarSlot::y, &BarSlot::width, &BarSlot::height, &BarSlot::maximum},
          barRect);
}

void prnumCommand(Engine& e) {
  setSlot(e, e.scene.numbers, "数字表示",
          std::array{&NumberSlot::value, &NumberSlot::x, &NumberSlot::y, &NumberSlot::a, &NumberSlot::b}, numberRect);
}

void barclearCommand(Engine& e) { e.scene.bars.fill({}); }
void prnumclearCommand(Engine& e) { e.scene.numbers.fill({}); }

void repaintCommand(Engine& e) {
  composeScene(e, std::nullopt);
  runEffect(e, 1, 0, "", std::nullopt);
}

const CommandEntry kCommands[] = {
    {"nega", negaCommand, false, "-"},
    {"monocro", monocroCommand, false, "-"},
    {"bar", barCommand, false, "-*"},
    {"barclear", barclearCommand, false, ""},
    {"prnum", prnumCommand, false, "-*"},
    {"prnumclear", prnumclearCommand, false, ""},
    {"repaint", repaintCommand, false, ""},
};

}  // namespace

void drawBarsAndNumbers(Engine& e, const InclusiveRect& area) {
  Scene& sc = e.scene;
  Surface& scene = e.surfaces.sceneSurface;
  if (scene.empty() || scene.picture.bitCount() != 24) return;
  // Everything is cut to the area being drawn: outside it the scene already shows these, and a
  // number blended a second time over itself would thicken.
  InclusiveRect limit;
  if (!intersect(area, {0, 0, scene.picture.width - 1, scene.picture.height - 1}, limit)) return;
  for (const BarSlot& b : sc.bars) {
    const int length = barLength(b);
    if (b.x == -1 || length <= 0) continue;
    // The bar covers x .. x + length - 1 and y .. y + height - 1.
    const InclusiveRect bar{b.x, b.y, static_cast<int>(std::min<int64_t>(int64_t{b.x} + length - 1, INT32_MAX)),
                            static_cast<int>(std::min<int64_t>(int64_t{b.y} + b.height - 1, INT32_MAX))};
    InclusiveRect cut;
    if (intersect(bar, limit, cut)) scene.fillRect(cut.left, cut.top, cut.right + 1, cut.bottom + 1, fillColour(b.colour));
  }
  for (const NumberSlot& n : sc.numbers) {
    InclusiveRect cut;
    // Characters larger than the screen are no number display, and would only cost memory.
    const bool drawable = n.a > 0 && n.b > 0 && n.a <= e.screenWidth && n.b <= e.screenHeight;
    // The characters are cut to the box 3a x b: a fourth one, or a wide glyph, stays out.
    const InclusiveRect box{n.x, n.y, static_cast<int>(std::clamp<int64_t>(n.x + 3 * int64_t{n.a} - 1, INT32_MIN, INT32_MAX)),
                            static_cast<int>(std::clamp<int64_t>(int64_t{n.y} + n.b - 1, INT32_MIN, INT32_MAX))};
    if (n.x == -1 || !drawable || !intersect(box, limit, cut)) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%3d", n.value);
    const PixelTarget target = clippedTarget(scene.picture, cut);
    drawNumberText(e, target, n.x - cut.left, n.y - cut.top, n, text);
  }
}

std::span<const CommandEntry> filterCommands() { return kCommands; }

}  // namespace tesmark
