// The small picture of the screen kept beside each save file, which the save/load dialog shows
// beside its slot: "saveN.dat" has "saveN_thumb.bmp" in the same folder, a 24-bit BMP of the
// screen the player saw, shrunk to fit 160 x 120 with the aspect kept. The save file knows
// nothing of it: a missing or broken picture only means a slot without one.
#pragma once

#include <string>

#include "graphics/bmp.h"
#include "platform/window.h"

namespace tesmark {

struct Engine;

inline constexpr int kSlotPictureWidth = 160, kSlotPictureHeight = 120;

std::string slotPictureFileName(int slot);

// The size of the slot pictures of a width x height screen: the largest that fits 160 x 120
// with the screen's aspect, never larger than the screen.
void slotPictureSize(int width, int height, int& pictureWidth, int& pictureHeight);

// `from` shrunk to width x height (24 bits): each pixel is the rounded mean of the block of
// `from` it covers. Empty when either picture has no pixels.
DibPicture shrinkPicture(const platform::PixelView& from, int width, int height);

// Keeps what the window shows now for the saves made while a system screen covers it, or with
// `subroutineDepth` >= 0 while the right-click subroutine that was entered at that stack depth
// runs: those saves picture the game, not the menu. False when one is kept already (a screen
// opened from the subroutine keeps the picture from before the subroutine).
bool keepScreenBeforeMenu(Engine& e, int subroutineDepth);
void dropScreenBeforeMenu(Engine& e);

// The two halves of saving a slot's picture around its save file: the old picture goes before
// the save is written, the new one is written after it, so no picture ever stands beside a save
// it was not taken for. A picture that cannot be written is left out without a word: the save
// itself was written.
void removeSlotPicture(Engine& e, int slot);
void writeSlotPicture(Engine& e, int slot);

// The picture beside the save of `slot` (in the same folder); empty when the slot has no save,
// or the file is missing or not the picture the engine writes for this screen size.
DibPicture readSlotPicture(Engine& e, int slot);

}  // namespace tesmark
