// Windows cursor files, read by the engine itself: still cursors (.cur, and .ico pictures) and
// animated ones (.ani, a RIFF file of such pictures with a rate and a sequence), into the
// platform's colour cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace tesmark {

// Bounds on what a cursor file may ask for: no cursor picture is larger than 256 x 256.
inline constexpr int kMaxCursorSide = 256;
inline constexpr size_t kMaxCursorFrames = 256;
inline constexpr size_t kMaxCursorSteps = 1024;
// The largest cursor file read: 256 frames of 256 x 256 pictures stay below it.
inline constexpr size_t kMaxCursorFileBytes = size_t{80} << 20;

// A still cursor gives one picture and one step; an animated one its frames and its sequence,
// each step lasting its rate in sixtieths of a second. Of the pictures in one file the 32 x 32
// one is taken, else the largest, and of those the deepest. Uncompressed pictures of 1, 4, 8,
// 16, 24 and 32 bits are read; the AND mask makes pixels transparent (32-bit pictures with an
// alpha channel use that instead), and pixels the mask would invert on screen show black.
// nullopt for bytes that hold no readable cursor, whatever they are: sizes and offsets are
// checked against the bytes before anything is read.
std::optional<platform::CursorImage> readCursorFile(std::span<const uint8_t> bytes);

}  // namespace tesmark
