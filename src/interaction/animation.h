// The scene's cell animations as the waits see them. Every polling loop calls `animationTick`
// once per pass, and blocks no longer than `nextAnimationDeadline` so that cells still advance
// on time while nothing else happens.
//
// The animated pictures are the visible sprites and the standing pictures with more than one
// cell, in loop modes 0 to 2, whose cell wait is not kCellWaitNever.
#pragma once

#include <cstdint>
#include <optional>

namespace tesmark {

struct Engine;

// Advances every animated picture whose cell is due and shows what changed with the instant
// effect; gives way as soon as a message other than a timer tick is waiting.
void animationTick(Engine& e);

// The earliest moment at which `animationTick` will advance some cell, or nullopt when no cell
// will ever advance by itself (no animated picture, or every one stopped on its last cell in
// "once" mode). A moment already past means "due now"; return one only for a cell the next
// tick really advances, or the waits wake for nothing.
std::optional<uint32_t> nextAnimationDeadline(Engine& e);

// What `spwait` follows of a sprite's animation: the fields of its picture.
struct SpriteCells {
  int32_t cell = 0;
  int32_t cellCount = 1;
  int32_t loopMode = 0;  // 0 loop, 1 once, 2 back and forth
  int32_t cellWait = 0;  // the one duration of every cell, in ms
};
// nullopt when `sprite` is outside 0..255 or its slot holds no picture.
std::optional<SpriteCells> spriteCells(Engine& e, int sprite);
// `spwait` holds the last cell by raising its duration, then restores it and restarts the clock
// of the animation (last advance time 0).
void setSpriteCellWait(Engine& e, int sprite, int32_t ms);
void setSpriteLastAdvance(Engine& e, int sprite, uint32_t ms);

}  // namespace tesmark
