// Transition effects: bring screenSurface up to the composed sceneSurface over a duration.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/surface.h"

namespace tesmark {

struct Engine;

struct EffectEntry {
  int number = -1;  // -1 = not defined
  int duration = 0;
  std::string image;
};

// Entry 0 is effect 0 (nothing shown), entry 1 the instant effect 1, the rest undefined.
std::array<EffectEntry, 256> defaultEffectTable();

struct EffectState {
  std::array<EffectEntry, 256> table = defaultEffectTable();
  EffectEntry windowEffect{1, 0, ""};
  int speed = 0;       // `seteffectspeed`
  bool cut = false;    // `effectcut`
  int blank = 30;      // `effectblank`
};

// The settings that each initialisation cycle returns to their start values: the effect table
// and the window effect's number.
void resetEffectCycleSettings(EffectState& effects);

// Shows the change in `area` (inclusive; none = the whole screen) with effect `number`.
void runEffect(Engine& e, int number, int duration, std::string_view image, std::optional<InclusiveRect> area);

}  // namespace tesmark
