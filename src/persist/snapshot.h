// The run loop's hook before each statement: the snapshot a save writes.
#pragma once

#include "engine/engine.h"
#include "persist/save_state.h"

namespace tesmark {

// In game mode before each statement: when save points are on and the message window holds no
// text in progress (the cursor at the start of the page), the snapshot becomes the state now.
// Only the parts marked since the last snapshot are copied again.
inline void takeSaveSnapshot(Engine& e) {
  SaveState& s = *e.saveState;
  if (!s.savePointsOn || e.text.cursor.column != 0 || e.text.cursor.row != 0) return;
  s.position = e.script.position;
  s.trailerWritten = false;
  SnapshotMarks& m = s.marks;
  // The common change, a number or two, is copied here; anything else out of line.
  for (int i = 0; i < m.numericCount; ++i) s.image.num[m.numeric[i]] = e.vars.num[m.numeric[i]];
  m.numericCount = 0;
  if (m.parts != 0 || m.stringCount != 0) refreshSnapshotParts(e, s);
}

}  // namespace tesmark
