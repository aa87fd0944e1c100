// Feeds arbitrary bytes to the script checker as a loaded script: every pass (bytes, labels,
// statements, the define block, the walks, image tags) must stay inside the buffer and end in
// findings, whatever the text.
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "lint/checker.h"
#include "platform/headless/headless_platform.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto platform = platform::createHeadlessPlatform({});
  // No such folder: file lookups fail at once and nothing outside is read.
  static Engine e(*platform, [] {
    EngineOptions options;
    options.gameDir = "/nonexistent/tesmlint-fuzz";
    return options;
  }());
  size_t n = size < 8192 ? size : 8192;
  e.script.buffer = newScriptBuffer(n + 2);  // zeroed: the terminating zero and one guard
  if (n) std::memcpy(e.script.buffer.get(), data, n);
  const void* zero = std::memchr(e.script.buffer.get(), 0, n);
  e.script.length = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - e.script.buffer.get())
                         : static_cast<int>(n);
  e.script.fileEnd.fill(kMissingFileEnd);
  e.script.fileEnd[0] = e.script.length;
  const lint::CheckResult result = lint::checkLoadedScript(e);
  if (result.errors + result.warnings != static_cast<int>(result.findings.size())) __builtin_trap();
  return 0;
}
