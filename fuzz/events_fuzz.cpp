// Feeds arbitrary bytes to the events-file parser, then plays whatever it accepted through the
// headless clock (without shots, which would write files).
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "platform/headless/events_file.h"
#include "platform/headless/headless_platform.h"

using namespace tesmark::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<HeadlessEvent> events;
  try {
    events = parseEvents(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::erase_if(events, [](const HeadlessEvent& e) { return e.kind == HeadlessEventKind::Shot; });
  HeadlessPlatform platform(std::move(events), 1u << 31);
  platform.input().setTimer(1, 100000000);
  try {
    for (;;) {
      Message m;
      while (platform.input().peekMessage(m, true)) {
      }
      platform.dialogs().inputText(InputDialog{});
      platform.clock().waitMessage(std::nullopt);
    }
  } catch (const RunStopped&) {
  }
  return 0;
}
