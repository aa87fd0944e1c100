// Feeds arbitrary bytes to the script loader's buffer, the label scan and every reader, which
// must stay inside the buffer and end in a report or a value, whatever the text.
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "platform/headless/headless_platform.h"

using namespace tesmark;

namespace {

// Readers in a cycle, so every byte position meets each of them.
void readAt(Engine& e, int which) {
  switch (which % 7) {
    case 0: readNumber(e); break;
    case 1: readString(e); break;
    case 2: readLabel(e); break;
    case 3: readWord(e); break;
    case 4: expectComma(e); break;
    case 5: readColour(e, e.script.position); break;
    case 6: skipBlanksAndLines(e); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto platform = platform::createHeadlessPlatform({});
  static Engine e(*platform, EngineOptions{});
  size_t n = size < 4096 ? size : 4096;
  e.script.buffer = newScriptBuffer(n + 8);
  if (n) std::memcpy(e.script.buffer.get(), data, n);
  e.script.length = static_cast<int>(n);
  e.script.fileEnd.fill(kMissingFileEnd);
  e.script.fileEnd[0] = static_cast<int>(n);
  e.vars.arrays.clear();
  if (e.vars.numAliases.empty()) {
    e.vars.numAliases.emplace_back("one", 1);
    e.vars.numAliasIndex.emplace("one", 1);
  }
  try {
    scanLabels(e);
  } catch (const ScriptError&) {
  }
  for (int start = 0; start < static_cast<int>(n); start += 3) {
    e.script.position = start;
    try {
      readAt(e, start);
      buildErrorReport(e, "x", e.script.position);
    } catch (const ScriptError&) {
    }
    if (e.script.position < 0 || e.script.position > static_cast<int>(n)) __builtin_trap();
    if (e.referenceDepth != 0) __builtin_trap();  // every level left again, by an error too
  }
  return 0;
}
