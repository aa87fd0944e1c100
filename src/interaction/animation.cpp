// Stand-ins until the scene holds animated pictures: nothing to advance, no sprite to follow.
#include "interaction/animation.h"

#include "engine/engine.h"

namespace tesmark {

void animationTick(Engine& e) {}

std::optional<uint32_t> nextAnimationDeadline(Engine& e) { return std::nullopt; }

std::optional<SpriteCells> spriteCells(Engine& e, int sprite) { return std::nullopt; }

void setSpriteCellWait(Engine& e, int sprite, int32_t ms) {}

void setSpriteLastAdvance(Engine& e, int sprite, uint32_t ms) {}

}  // namespace tesmark
