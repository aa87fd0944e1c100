// The input record that the window procedure writes and the waits read and clear, with the mode
// flags that every wait looks at.
#pragma once

#include <cstdint>

namespace tesmark {

struct InputState {
  uint32_t lastMessage = 0;  // id of the last message the window procedure received
  int32_t pointerX = 0;      // pointer x, or the wheel delta, or the character code
  int32_t pointerY = 0;
  bool leftClicked = false;   // latched until a wait or trap consumes it
  bool rightClicked = false;
  int32_t clickX = 0;  // where the last button went down or up
  int32_t clickY = 0;
  bool autoMode = false;
  bool skipMode = false;
  bool ctrlAltSkip = false;  // `ctrlalt`: the Ctrl skip needs Alt too
};

}  // namespace tesmark
