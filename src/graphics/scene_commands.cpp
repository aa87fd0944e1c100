// The scene commands: background, standing pictures, sprites and the composition switches.
#include <algorithm>
#include <string>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// The slot a position letter names (l, c, r in either case), or -1.
int standSlot(std::string_view word) {
  if (word.size() != 1) return -1;
  switch (word[0]) {
    case 'l': return 0;
    case 'c': return 1;
    case 'r': return 2;
    default: return -1;
  }
}

void addStandRect(Engine& e, int k) {
  const StandSlot& slot = e.scene.stand[k];
  // The rectangle depends on the picture's size and the slot's position, so this has to run while
  // both still describe what is on screen. An empty slot covers nothing and adds nothing.
  if (!slot.name.empty()) addSurfaceRect(e, e.surfaces.standSurface[k], slot.x, slot.y);
}

void clearStand(Engine& e, int k) {
  // The area is marked first: once the picture is released and the name cleared, addStandRect
  // would find an empty slot and the old picture would stay on screen.
  addStandRect(e, k);
  e.surfaces.standSurface[k].releasePicture();
  e.scene.stand[k].name.clear();
}

// The slot of a command that needs a picture in it.
SpriteSlot& usedSprite(Engine& e, int n) {
  // The range check comes before n is used as an index into the 256 slots.
  checkSpriteNumber(e, n);
  if (e.scene.sprites[n].name.empty()) {
    reportError(e, "エラー", "定義されていないスプライト" + std::to_string(n) + "を使おうとしました。");
  }
  return e.scene.sprites[n];
}

void addSpriteRect(Engine& e, int n) {
  const SpriteSlot& slot = e.scene.sprites[n];
  addSurfaceRect(e, e.surfaces.spriteSurface[n], slot.x, slot.y);
}

void clearSprite(Engine& e, int n) {
  SpriteSlot& slot = e.scene.sprites[n];
  if (slot.name.empty()) return;
  // A hidden sprite left no pixels in the scene, so only a visible one needs its area redrawn. The
  // slot's position and visible flag keep their values; the empty name alone marks it as free.
  if (slot.visible) addSpriteRect(e, n);
  e.surfaces.spriteSurface[n].releasePicture();
  slot.name.clear();
}

}  // namespace

void setBackground(Engine& e, const std::string& name, std::optional<uint32_t> colour) {
  const int width = e.screenWidth, height = e.screenHeight;
  Scene& sc = e.scene;
  ScreenSurfaces& s = e.surfaces;
  sc.bgName = name;

  Surface& bg = s.bgSurface;
  if (colour) {
    // bgX is -1 until bgalia sets it; after that a filled background takes the size given there
    // instead of the whole screen.
    const bool placed = sc.bgX != -1;
    bg.createPicture(placed ? sc.bgWidth : width, placed ? sc.bgHeight : height);
    const uint32_t c = *colour;
    // fillRect wants red in the low byte while the script colour is 0xRRGGBB, so red and blue
    // swap: 0xFF8000 becomes 0x0080FF. The fill is cut to the picture, so passing the screen size
    // also suits a smaller one.
    bg.fillRect(0, 0, width, height, (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16);
  } else {
    loadWithJpegFallback(e, bg, name);
    // Set before cellWidth is asked, because that halves the width in Alpha mode. As Copy, the
    // picture is opaque.
    bg.transparency = Transparency::Copy;
    const int w = bg.cellWidth(), h = bg.pictureHeight();
    if (w != width || h != height) {
      Surface& work = s.workSurface;
      work.fillRect(0, 0, width, height, 0);
      // A 400 x 300 picture on a 640 x 480 screen lands at (120, 90) with black around it. A
      // larger one gets a negative offset and is cut to its middle.
      work.copyFrom(width / 2 - w / 2, height / 2 - h / 2, w, h, bg, 0, 0);
      // createPicture frees the old picture, which is why the centred copy goes through
      // workSurface first. What workSurface held before is lost.
      bg.createPicture(width, height);
      bg.copyFrom(0, 0, width, height, work, 0, 0);
    }
  }
  for (int k = 0; k < 3; ++k) {
    s.standSurface[k].releasePicture();
    sc.stand[k].name.clear();
  }
  // The edges are inclusive, hence 639 and 479 on a 640 x 480 screen. This covers the emptied
  // standing pictures too, so they need no rectangles of their own.
  sc.dirty = {0, 0, width - 1, height - 1};
}

namespace {

void bgCommand(Engine& e) {
  hideWindow(e);
  skipBlanks(e);
  std::optional<uint32_t> colour;  // 0xRRGGBB
  std::string name;
  if (e.script.cur() == '#') {
    const int pos = e.script.position;
    colour = readColour(e, pos + 1);
    // The name keeps the '#' and the six digits, 7 bytes in all, and the position is then set just
    // past them.
    name.assign(reinterpret_cast<const char*>(e.script.data()) + pos, 7);
    e.script.position = pos + 7;
    skipBlanks(e);
  } else if (isWordStart(e.script.cur())) {
    const int pos = e.script.position;
    const std::string_view word = readWord(e);
    if (word == "black" || word == "white") {
      colour = word == "black" ? 0u : 0xFFFFFFu;
      name = word;
    } else {
      // The word was already consumed, so the position goes back for readString to see it from its
      // start.
      e.script.position = pos;  // a string alias
      name = readString(e);
    }
  } else {
    name = readString(e);
  }
  checkPictureName(e, name);
  setBackground(e, name, colour);
  expectComma(e);
  readEffectAndShow(e);
}

// `erasetextwindow 2` leaves the window up for standing-picture changes.
void hideWindowForStanding(Engine& e) {
  if (e.text.eraseMode != 2) hideWindow(e);
}

void ldCommand(Engine& e) {
  hideWindowForStanding(e);
  const int k = standSlot(readWord(e));
  expectComma(e);
  const std::string tag = readString(e);
  expectComma(e);
  // An unknown position letter loads nothing, but the tag has been read by now, so the effect
  // arguments are still found in the right place.
  if (k >= 0) {
    checkPictureName(e, tag);
    // Marked twice: here with the old picture and position, and again after placeStanding with the
    // new ones, so that the old picture is erased and the new one drawn.
    addStandRect(e, k);
    e.scene.stand[k].name = tag;
    loadWithJpegFallback(e, e.surfaces.standSurface[k], tag);
    placeStanding(e, k);
    addStandRect(e, k);
  }
  readEffectAndShow(e);
}

void clCommand(Engine& e) {
  hideWindowForStanding(e);
  const std::string_view word = readWord(e);
  if (word == "a") {
    for (int k = 0; k < 3; ++k) clearStand(e, k);
  } else if (const int k = standSlot(word); k >= 0) {
    clearStand(e, k);
  }
  expectComma(e);
  readEffectAndShow(e);
}

void loadSprite(Engine& e, bool visible) {
  hideWindow(e);
  const int n = checkSpriteNumber(e, readNumber(e));
  expectComma(e);
  const std::string tag = readString(e);
  checkPictureName(e, tag);
  expectComma(e);
  const int x = readNumber(e);
  expectComma(e);
  const int y = readNumber(e);
  std::optional<int> alpha;
  if (optionalComma(e)) alpha = readNumber(e);

  SpriteSlot& slot = e.scene.sprites[n];
  Surface& s = e.surfaces.spriteSurface[n];
  // Has to precede the load and the new position, which replace the size and place this rectangle
  // is made from.
  if (!slot.name.empty() && slot.visible) addSpriteRect(e, n);
  slot.name = tag;
  loadWithJpegFallback(e, s, tag);
  slot.x = x;
  slot.y = y;
  slot.visible = visible ? 1 : 0;
  if (visible) addSpriteRect(e, n);
  // Applied after the load so that the argument has the last word. It is stored unclamped:
  // drawOnto treats 300 as 255, and -1 is kNoAlpha.
  if (alpha) s.alpha = *alpha;
}

void lspCommand(Engine& e) { loadSprite(e, true); }
void lsphCommand(Engine& e) { loadSprite(e, false); }

void cspCommand(Engine& e) {
  hideWindow(e);
  const int n = readNumber(e);
  // -1 means all sprites and is tested before checkSpriteNumber, which refuses numbers outside
  // 0..255.
  if (n == -1) {
    for (int i = 0; i < kSprites; ++i) clearSprite(e, i);
  } else {
    clearSprite(e, checkSpriteNumber(e, n));
  }
}

void vspCommand(Engine& e) {
  hideWindow(e);
  const int n = readNumber(e);
  expectComma(e);
  const int v = readNumber(e);
  SpriteSlot& slot = usedSprite(e, n);
  if (slot.visible == v) return;
  slot.visible = v;
  // Showing and hiding both change the same area, so one rectangle serves either way.
  addSpriteRect(e, n);
}

// msp (relative) and amsp (absolute): position, and with a fourth argument the alpha.
void moveSprite(Engine& e, bool relative) {
  hideWindow(e);
  const int n = readNumber(e);
  expectComma(e);
  const int x = readNumber(e);
  expectComma(e);
  const int y = readNumber(e);
  std::optional<int> alpha;
  if (optionalComma(e)) alpha = readNumber(e);
  SpriteSlot& slot = usedSprite(e, n);
  Surface& s = e.surfaces.spriteSurface[n];
  // The place being left and the place being entered are both marked; a hidden sprite moves
  // without any redraw.
  if (slot.visible) addSpriteRect(e, n);
  slot.x = relative ? slot.x + x : x;
  slot.y = relative ? slot.y + y : y;
  if (slot.visible) addSpriteRect(e, n);
  if (alpha) {
    // kNoAlpha is a marker, not an opacity, so a relative change starts from 255: msp with -55
    // gives 200. For amsp the base is 0 and the argument is the new value. The 64-bit sum cannot
    // overflow before it is clamped, and the result is never kNoAlpha.
    const int64_t base = relative ? (s.alpha == kNoAlpha ? 255 : s.alpha) : 0;
    s.alpha = static_cast<int32_t>(std::clamp<int64_t>(base + *alpha, 0, 255));
  }
}

void mspCommand(Engine& e) { moveSprite(e, true); }
void amspCommand(Engine& e) { moveSprite(e, false); }

void cellCommand(Engine& e) {
  const int n = checkSpriteNumber(e, readNumber(e));
  expectComma(e);
  const int c = readNumber(e);
  Surface& s = e.surfaces.spriteSurface[n];
  s.cell = c;
  // Restarts the cell's wait, so the time already spent on the previous cell does not count
  // against the chosen one.
  s.lastAdvance = e.platform.clock().ticks();
  if (e.scene.sprites[n].visible) addSpriteRect(e, n);
}

void spstrCommand(Engine& e) { runButtonCommand(e, readString(e)); }

void noteraseManCommand(Engine& e) { e.scene.keepStanding = true; }

void allsphideCommand(Engine& e) {
  // The sprites' own visible flags are untouched, so allspresume brings back just those that were
  // shown, including changes made in the meantime.
  e.scene.allSpritesHidden = true;
  addDirtyRect(e, 0, 0, e.screenWidth, e.screenHeight);
}

void allspresumeCommand(Engine& e) {
  e.scene.allSpritesHidden = false;
  addDirtyRect(e, 0, 0, e.screenWidth, e.screenHeight);
}

// Shows what earlier commands such as lsp, vsp or msp changed, since those only mark areas as
// dirty.
void printCommand(Engine& e) { readEffectAndShow(e); }

void humanzCommand(Engine& e) {
  const int n = readNumber(e);
  if (n < 0 || n > 255) reportError(e, "エラー", "humanz指定が範囲外です。");
  e.scene.humanz = n;
}

void windowbackCommand(Engine& e) { e.scene.windowBehind = true; }

void underlineCommand(Engine& e) { e.scene.standBaseline = readNumber(e); }

void bgaliaCommand(Engine& e) {
  Scene& sc = e.scene;
  int32_t n[4];
  readNumbers(e, n);
  // Any value but -1 here makes setBackground use the width and height below for a filled
  // background.
  sc.bgX = n[0];
  sc.bgY = n[1];
  sc.bgWidth = n[2];
  sc.bgHeight = n[3];
}

// humanz, windowback, underline and bgalia belong to the define block.
const CommandEntry kCommands[] = {
    {"bg", bgCommand, false, "p--p"},
    {"ld", ldCommand, false, "-p--p"},
    {"cl", clCommand, false, "---p"},
    {"lsp", lspCommand, false, "-p---"},
    {"lsph", lsphCommand, false, "-p---"},
    {"csp", cspCommand, false, "-"},
    {"vsp", vspCommand, false, "--"},
    {"msp", mspCommand, false, "-*"},
    {"amsp", amspCommand, false, "-*"},
    {"cell", cellCommand, false, "--"},
    {"spstr", spstrCommand, false, "-"},
    {"allsphide", allsphideCommand, false, ""},
    {"allspresume", allspresumeCommand, false, ""},
    {"print", printCommand, false, "--p"},
    {"noteraseman", noteraseManCommand, true, ""},
    {"humanz", humanzCommand, true, "-"},
    {"windowback", windowbackCommand, true, ""},
    {"underline", underlineCommand, true, "-"},
    {"bgalia", bgaliaCommand, true, "----"},
};

}  // namespace

// The span only points at kCommands, which lives for the whole run, so callers may keep it.
std::span<const CommandEntry> sceneCommands() { return kCommands; }

}  // namespace tesmark
