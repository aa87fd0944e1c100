// kidoku.dat: the read-mark bitmap as it is in memory, no header, as long as the bitmap.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

// `kidokuskip`: a bitmap of one bit per script byte, all unread, then filled from kidoku.dat
// when the game folder has one (as many bytes as it holds, up to the bitmap's length).
void loadReadMarks(Engine& e);
// Fills the bitmap (already sized for the script) from the bytes of kidoku.dat; bytes beyond
// the bitmap are ignored, a short file leaves the rest unread.
void applyReadMarkBytes(Engine& e, std::string_view bytes);
// Writes the bitmap whole when it exists; a file that cannot be written is said
// (noteGameFileWrite) and the game goes on.
void writeReadMarks(Engine& e);

}  // namespace tesmark
