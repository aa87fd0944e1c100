// Read marks: which statements the player has already seen.
#pragma once

#include "engine/engine.h"

namespace tesmark {

// Before each statement: marks the statement at `position` as read (and ends skip mode at the
// first unread one when `kidokumode` asks for it). Inline, as the run loop calls it before
// every statement and most games keep no read marks.
void markReadInMarks(Engine& e, int position);
inline void markRead(Engine& e, int position) {
  e.text.currentUnread = false;
  if (e.text.readMarksExist) markReadInMarks(e, position);
}
// Whether the statement at `position` has been read (false without `kidokuskip`).
bool isRead(const Engine& e, int position);
// Skip mode asked for: refused while the current statement was unread when it was reached and
// `kidokumode` is set.
bool skipAllowed(const Engine& e);

}  // namespace tesmark
