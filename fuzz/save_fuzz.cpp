// Feeds arbitrary bytes to the save file reader and the restore that follows it, on a small
// game with one declared array: whatever the file, the load refuses it with a report or
// restores a state the engine can run from, and never leaves its buffers.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/labels.h"
#include "persist/saves.h"
#include "platform/headless/headless_platform.h"

using namespace tesmark;

namespace {

Engine& fuzzEngine() {
  static auto platform = platform::createHeadlessPlatform({});
  static EngineOptions options = [] {
    EngineOptions o;
    o.gameDir = "/nonexistent-game-folder";
    return o;
  }();
  static Engine e(*platform, options);
  static bool ready = false;
  if (!ready) {
    ready = true;
    // The game that wrote the corpus's whole saves.
    const std::string script = "*define\ndim ?0[3]\ngame\n*start\nbg white,1:mov %1,2\ngosub *sub\nend\n*sub\nsavegame 0\nreturn\n";
    e.script.buffer = newScriptBuffer(script.size() + 8);
    std::memcpy(e.script.buffer.get(), script.data(), script.size());
    e.script.length = static_cast<int>(script.size());
    e.script.fileEnd.fill(kMissingFileEnd);
    e.script.fileEnd[0] = e.script.length - 1;
    createScreen(e);
    scanLabels(e);
    ArrayRecord a;
    a.data.assign(4, 0);
    a.total = 4;
    a.dimensions = 1;
    a.max[0] = 3;
    e.vars.arrays.push_back(a);
    e.switches.noLoadError = true;  // missing pictures come up blank
  }
  return e;
}

}  // namespace

// A restored text picture of a new character makes fontconfig look for a font that has it;
// fontconfig keeps such lookups in caches it refers to by offsets, which the leak checker cannot
// follow, so they read as leaks of the input. They are fontconfig's, not the reader's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = fuzzEngine();
  try {
    loadSaveBytes(e, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ScriptError&) {
    return 0;
  }
  // A restored game stands inside its script with a stack the engine can unwind.
  if (e.script.position < 0 || e.script.position > e.script.length) __builtin_trap();
  if (e.stack.depth < 0 || e.stack.depth > kStackSize) __builtin_trap();
  if (e.text.lookback.length < 0 || e.text.lookback.length > kLookbackSize) __builtin_trap();
  return 0;
}
