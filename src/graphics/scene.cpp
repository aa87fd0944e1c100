// Placeholder until the scene lands: the dirty rectangle and a full recomposition of the
// background only.
#include "graphics/scene.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/readers.h"

namespace tesmark {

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

void composeScene(Engine& e, std::optional<InclusiveRect> area) {}

void readEffectAndShow(Engine& e) { readNumber(e); }

}  // namespace tesmark
