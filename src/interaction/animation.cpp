// The cell animations of the sprites and standing pictures: which cell is due, how a picture
// steps past its last cell, and the one recomposition that shows what moved.
#include "interaction/animation.h"

#include <algorithm>

#include "engine/engine.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "interaction/event_pump.h"

namespace tesmark {
namespace {

// How long the current cell shows, or nullopt when the picture does not advance by itself.
std::optional<uint32_t> cellWaitOf(const Surface& s) {
  if (s.empty() || s.cellCount < 2) return std::nullopt;
  if (s.loopMode < 0 || s.loopMode > 2) return std::nullopt;  // 3: advanced only by commands
  int32_t wait = s.cellWait;
  if (wait == kCellWaitNever) return std::nullopt;
  if (wait == kCellWaitList) {
    if (s.cell < 0 || static_cast<size_t>(s.cell) >= s.cellWaits.size()) return std::nullopt;
    wait = s.cellWaits[s.cell];
  }
  return static_cast<uint32_t>(std::max(wait, 0));
}

// Whether the next due advance changes the cell: a once-only run stays on its last cell.
bool advances(const Surface& s) {
  const int32_t next = s.cell + s.cellStep;
  return s.loopMode != 1 || (next >= 0 && next < s.cellCount);
}

// Advances `s` by one cell if it is due; true when it must be redrawn.
bool advance(Surface& s, uint32_t now) {
  const std::optional<uint32_t> wait = cellWaitOf(s);
  if (!wait || now - s.lastAdvance <= *wait) return false;
  int32_t next = s.cell + s.cellStep;
  if (next >= s.cellCount || next < 0) {
    switch (s.loopMode) {
      case 0:
        next = 0;
        break;
      case 1:
        s.cell = s.cellCount - 1;
        return false;
      default:  // 2: back and forth
        s.cellStep = -s.cellStep;
        next += 2 * s.cellStep;
        break;
    }
  }
  s.cell = next;
  s.lastAdvance = now;
  return true;
}

// Whether a message other than a timer tick waits: the tick gives way to input.
bool inputWaiting(Engine& e) {
  platform::Message m;
  return e.platform.input().peekMessage(m, false) && m.id != platform::kMsgTimer;
}

// Calls f(surface, x, y) for each picture the tick animates: visible sprites, then the
// standing pictures. f returns false to stop.
template <typename F>
void forEachAnimated(Engine& e, F f) {
  for (int n = 0; n < kSprites; ++n) {
    const SpriteSlot& slot = e.scene.sprites[n];
    if (slot.name.empty() || slot.visible == 0) continue;
    if (!f(e.surfaces.spriteSurface[n], slot.x, slot.y)) return;
  }
  for (int k = 0; k < 3; ++k) {
    const StandSlot& slot = e.scene.stand[k];
    if (slot.name.empty()) continue;
    if (!f(e.surfaces.standSurface[k], slot.x, slot.y)) return;
  }
}

Surface* spriteSurface(Engine& e, int sprite) {
  if (sprite < 0 || sprite >= kSprites) return nullptr;
  if (e.scene.sprites[sprite].name.empty() || e.surfaces.spriteSurface[sprite].empty()) return nullptr;
  return &e.surfaces.spriteSurface[sprite];
}

}  // namespace

void animationTick(Engine& e) {
  const uint32_t now = e.platform.clock().ticks();
  bool changed = false;
  forEachAnimated(e, [&](Surface& s, int x, int y) {
    if (inputWaiting(e)) return false;
    if (advance(s, now)) {
      addSurfaceRect(e, s, x, y);
      changed = true;
    }
    return true;
  });
  if (!changed) return;
  const InclusiveRect area = e.scene.dirty;
  composeScene(e, area);
  runEffect(e, 1, 0, "", area);
}

std::optional<uint32_t> nextAnimationDeadline(Engine& e) {
  const uint32_t now = e.platform.clock().ticks();
  std::optional<uint32_t> earliest;
  forEachAnimated(e, [&](Surface& s, int, int) {
    const std::optional<uint32_t> wait = cellWaitOf(s);
    if (!wait || !advances(s)) return true;
    // Due once more than the wait has passed since the last advance.
    const uint32_t due = now - s.lastAdvance > *wait ? now : s.lastAdvance + *wait + 1;
    if (!earliest || timeReached(*earliest, due)) earliest = due;
    return true;
  });
  return earliest;
}

std::optional<SpriteCells> spriteCells(Engine& e, int sprite) {
  const Surface* s = spriteSurface(e, sprite);
  if (!s) return std::nullopt;
  return SpriteCells{s->cell, s->cellCount, s->loopMode, s->cellWait};
}

void setSpriteCellWait(Engine& e, int sprite, int32_t ms) {
  if (Surface* s = spriteSurface(e, sprite)) s->cellWait = ms;
}

void setSpriteLastAdvance(Engine& e, int sprite, uint32_t ms) {
  if (Surface* s = spriteSurface(e, sprite)) s->lastAdvance = ms;
}

}  // namespace tesmark
