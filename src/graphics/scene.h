// The scene: background, standing pictures, 256 sprites, filters and the dirty rectangle that the
// next effect recomposes into sceneSurface.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/surface.h"

namespace tesmark {

struct Engine;

inline constexpr int kSprites = 256;
inline constexpr size_t kMaxPictureName = 255;  // bytes of a background, standing or sprite name

struct StandSlot {
  std::string name;  // image tag; empty = no picture
  int x = 0, y = 0;
};

struct SpriteSlot {
  std::string name;  // image tag; empty = slot not in use
  int x = 0, y = 0;
  int visible = 0;
};

inline constexpr int kBarSlots = 100;
inline constexpr int kNumberSlots = 100;

// A bar graph: width x value / maximum pixels of the colour, from (x, y).
struct BarSlot {
  int x = -1;  // -1: empty
  int y = 0, width = 0, height = 0, value = 0, maximum = 0;
  uint32_t colour = 0;  // 0xRRGGBB
};

// A number display: the value as "%3d", three characters of width a and height b from (x, y).
struct NumberSlot {
  int x = -1;  // -1: empty
  int y = 0, a = 0, b = 0, value = 0;
  uint32_t colour = 0;  // 0xRRGGBB
};

struct Scene {
  std::string bgName;
  int bgX = -1, bgY = 0, bgWidth = 0, bgHeight = 0;
  std::array<StandSlot, 3> stand;  // left, centre, right
  std::array<int, 3> standCentre{160, 320, 480};
  int standBaseline = 480;
  std::array<SpriteSlot, kSprites> sprites;
  int humanz = 127;
  bool allSpritesHidden = false;
  bool keepStanding = false;  // `noteraseman`
  bool windowBehind = false;  // `windowback`
  // The right-click menu is on screen. With `mode_saya` sprites 0 to 9, the bar graphs and the
  // number displays then stay out of the composition.
  bool rightMenuOpen = false;
  int negaMode = 0;
  bool monochrome = false;
  int monoRed = 0, monoGreen = 0, monoBlue = 0;
  std::array<BarSlot, kBarSlots> bars;
  std::array<NumberSlot, kNumberSlots> numbers;
  InclusiveRect dirty{0, 0, 0, 0};  // all four 0 = empty
};

void addDirtyRect(Engine& e, int left, int top, int right, int bottom);
// The area a sprite or standing picture covers: one pixel more than its size right and below.
void addSurfaceRect(Engine& e, const Surface& s, int x, int y);
// Recomposes `area` (inclusive; none = the whole screen) into sceneSurface.
void composeScene(Engine& e, std::optional<InclusiveRect> area);
// Reads effect arguments at the script position and shows the scene with them.
void readEffectAndShow(Engine& e);

// The background `name` (a picture tag, or with `colour` 0xRRGGBB a filled one), centred when
// smaller than the screen; the standing pictures are emptied and the whole screen is dirty.
void setBackground(Engine& e, const std::string& name, std::optional<uint32_t> colour);

// Standing picture k (0 left, 1 centre, 2 right) centred on its slot, standing on the baseline.
void placeStanding(Engine& e, int k);

// A show/hide string of `spstr` and the extended buttons: "C n" hides sprite n, "P n" or
// "P n,c" shows it at cell c (0 when absent); each step adds the sprite's rectangle. The caller
// shows the change.
void runButtonCommand(Engine& e, std::string_view commands);

// The bar graphs, then the number displays, drawn into `area` of sceneSurface after the
// filters (graphics/filters.cpp).
void drawBarsAndNumbers(Engine& e, const InclusiveRect& area);

// Argument helpers of the scene and effect commands. optionalComma steps over a ',' after
// blanks and says whether one was there (an optional argument follows). The checks refuse, with
// a report, a picture name of more than kMaxPictureName bytes and a sprite number outside
// 0..255; checkSpriteNumber returns the number.
bool optionalComma(Engine& e);
void checkPictureName(Engine& e, std::string_view name);
int checkSpriteNumber(Engine& e, int n);

// The scene's part of the start state: no background, standing pictures or sprites, filters
// off, screen pictures black and shown, nothing dirty.
void resetScene(Engine& e);

}  // namespace tesmark
