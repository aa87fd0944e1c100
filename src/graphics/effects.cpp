// Placeholder until the effects land.
#include "graphics/effects.h"

#include "engine/engine.h"

namespace tesmark {

void runEffect(Engine& e, int number, int duration, std::string_view image, std::optional<InclusiveRect> area) {}

}  // namespace tesmark
