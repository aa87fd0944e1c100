// Loads a script straight into an engine's buffer, as the loader would, for the benchmarks that
// run the run loop or the snapshot on it.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace tesmark {

inline void loadBenchScript(Engine& e, const std::string& script) {
  e.script.buffer = newScriptBuffer(kScriptBufferSize + 1);
  std::memcpy(e.script.buffer.get(), script.data(), script.size());
  e.script.length = static_cast<int>(script.size());
  e.script.fileEnd.fill(kMissingFileEnd);
  e.script.fileEnd[0] = e.script.length - 1;
}

}  // namespace tesmark
