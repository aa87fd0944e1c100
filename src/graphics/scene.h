// The scene: background, standing pictures, 256 sprites, filters and the dirty rectangle that the
// next effect recomposes into sceneSurface.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "graphics/surface.h"

namespace tesmark {

struct Engine;

struct StandSlot {
  std::string name;  // image tag; empty = no picture
  int x = 0, y = 0;
};

struct SpriteSlot {
  std::string name;  // image tag; empty = slot not in use
  int x = 0, y = 0;
  int visible = 0;
};

struct Scene {
  std::string bgName;
  int bgX = -1, bgY = 0, bgWidth = 0, bgHeight = 0;
  std::array<StandSlot, 3> stand;  // left, centre, right
  std::array<int, 3> standCentre{160, 320, 480};
  int standBaseline = 480;
  std::array<SpriteSlot, 256> sprites;
  int humanz = 127;
  bool allSpritesHidden = false;
  bool keepStanding = false;  // `noteraseman`
  bool windowBehind = false;  // `windowback`
  int negaMode = 0;
  bool monochrome = false;
  int monoRed = 0, monoGreen = 0, monoBlue = 0;
  InclusiveRect dirty{0, 0, 0, 0};  // all four 0 = empty
};

void addDirtyRect(Engine& e, int left, int top, int right, int bottom);
// Recomposes `area` (inclusive; none = the whole screen) into sceneSurface.
void composeScene(Engine& e, std::optional<InclusiveRect> area);
// Reads effect arguments at the script position and shows the scene with them.
void readEffectAndShow(Engine& e);

}  // namespace tesmark
