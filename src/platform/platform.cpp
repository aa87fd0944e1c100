#include "platform/platform.h"

#include "platform/posix_services.h"

namespace tesmark::platform {

void Platform::waitRealTime(uint32_t ms) { waitForExecSignal(ms); }

bool Platform::takeMessage(uint32_t id, Message& out) {
  Message first;
  if (!peekMessage(first, false)) return false;
  if (first.id == id) return peekMessage(out, true);
  std::vector<Message> rest;
  bool found = false;
  for (Message m; peekMessage(m, true);) {
    if (!found && m.id == id) {
      out = m;
      found = true;
    } else {
      rest.push_back(m);
    }
  }
  for (const Message& m : rest) postMessage(m);
  return found;
}

}  // namespace tesmark::platform
