// Read marks: which statements the player has already seen.
#pragma once

#include <string_view>

namespace tesmark {

struct Engine;

// Before each statement: marks the statement at `position` as read (and ends skip mode at the
// first unread one when `kidokumode` asks for it).
void markRead(Engine& e, int position);
// Whether the statement at `position` has been read (false without `kidokuskip`).
bool isRead(const Engine& e, int position);
// The bitmap from kidoku.dat (`kidokuskip`), and written back whole.
void loadReadMarks(Engine& e);
void writeReadMarks(Engine& e);
// Fills the bitmap (already sized for the script) from the bytes of kidoku.dat; bytes beyond
// the bitmap are ignored, a short file leaves the rest unread.
void applyReadMarkBytes(Engine& e, std::string_view bytes);
// Skip mode asked for: refused while the current statement was unread when it was reached and
// `kidokumode` is set.
bool skipAllowed(const Engine& e);

}  // namespace tesmark
