// Read marks: which statements the player has already seen.
#pragma once

namespace tesmark {

struct Engine;

// Before each statement: marks the statement at `position` as read.
void markRead(Engine& e, int position);

}  // namespace tesmark
