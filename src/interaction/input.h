// The input record that the window procedure writes and the waits read and clear.
#pragma once

#include <cstdint>

namespace tesmark {

struct InputState {
  uint32_t lastMessage = 0;
  int32_t pointerX = 0;  // pointer x, or the wheel delta, or the character code
  int32_t pointerY = 0;
  bool leftClicked = false;
  bool rightClicked = false;
  int32_t clickX = 0;
  int32_t clickY = 0;
  bool autoMode = false;
  bool skipMode = false;
  bool ctrlAltSkip = false;
};

}  // namespace tesmark
