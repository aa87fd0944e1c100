#include "platform/platform.h"

#include "platform/posix_services.h"

namespace tesmark::platform {

void Platform::waitRealTime(uint32_t ms) { waitForExecSignal(ms); }

}  // namespace tesmark::platform
