#include "platform/platform.h"

#include <poll.h>

#include "platform/posix_services.h"

namespace tesmark::platform {

void Platform::waitRealTime(uint32_t ms) {
  int fd = execSignalFd();
  if (fd < 0) return;
  pollfd p{fd, POLLIN, 0};
  poll(&p, 1, static_cast<int>(ms));
}

}  // namespace tesmark::platform
