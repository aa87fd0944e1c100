// kidoku.dat: the read-mark bitmap as it is in memory, no header, as long as the bitmap.
#pragma once

namespace tesmark {

struct Engine;

// `kidokuskip`: a bitmap of one bit per script byte, all unread, then filled from kidoku.dat
// when the game folder has one (as many bytes as it holds, up to the bitmap's length).
void loadReadMarks(Engine& e);
// Writes the bitmap whole when it exists; a file that cannot be written is skipped.
void writeReadMarks(const Engine& e);

}  // namespace tesmark
