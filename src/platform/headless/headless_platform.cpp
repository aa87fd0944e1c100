// Placeholder until the headless backend lands.
#include "platform/headless/headless_platform.h"

#include <stdexcept>

namespace tesmark::platform {

std::unique_ptr<Platform> createHeadlessPlatform(const HeadlessOptions&) {
  throw std::runtime_error("headless backend not built yet");
}

}  // namespace tesmark::platform
