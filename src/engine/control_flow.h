// Where the jumps that move by lines or to a `~` land, for the commands and for the script
// checker, which works them out without running the script.
#pragma once

#include <cstdint>
#include <optional>

namespace tesmark {

// The position `skip n` continues at from `position` (just after its argument): the start of
// the n-th following line, or for n < 0 the line feed before the target line. nullopt when the
// move would leave the script.
std::optional<int> skipTarget(const uint8_t* script, int position, int32_t n);

// The position just after the `~` that `jumpf` (forward from `position`) or `jumpb` (backward
// from the byte before it) finds; nullopt when there is none.
std::optional<int> tildeTarget(const uint8_t* script, int position, bool forward);

}  // namespace tesmark
