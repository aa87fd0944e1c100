// Memory ceilings. A game is outside input: a string doubled in a loop, arrays or pictures
// declared huge must end in a clear error, not in an exhausted machine. Each ceiling lies far
// above what real games use; tests lower them to reach them without allocating much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace tesmark {

struct MemoryLimits {
  size_t stringBytes = size_t{1} << 16;        // one string variable: 65,536 bytes
  uint64_t arrayElements = uint64_t{1} << 24;  // all arrays together: 16,777,216 elements (64 MiB)
  uint64_t picturePixels = uint64_t{1} << 25;  // one picture: 33,554,432 pixels (8192 x 4096)
  uint64_t pictureBytes = uint64_t{1} << 30;   // all pictures alive: 1 GiB of pixel memory
};

// Thrown where a ceiling is met below the script engine (a picture too large, all pictures
// together too large); the run loop turns it into a report at the statement that caused it.
class LimitExceeded : public std::exception {
 public:
  explicit LimitExceeded(std::string messageUtf8) : message(std::move(messageUtf8)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;  // UTF-8
};

}  // namespace tesmark
