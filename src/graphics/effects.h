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

struct EffectState {
  std::array<EffectEntry, 256> table;
  EffectEntry windowEffect{1, 0, ""};
  int speed = 0;       // `seteffectspeed`
  bool cut = false;    // `effectcut`
  int blank = 30;      // `effectblank`
};

// Shows the change in `area` (inclusive; none = the whole screen) with effect `number`.
void runEffect(Engine& e, int number, int duration, std::string_view image, std::optional<InclusiveRect> area);

}  // namespace tesmark
