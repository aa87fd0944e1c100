// Whole scripts through the run loop and every command handler on the headless backend, with a
// statement budget and a clock limit so that every input ends. The script is 0.txt of a small
// game folder (a picture, an INI file and a sub-folder beside it); whatever the script does, the
// engine must end in a report, the budget or `end`, and no file may appear outside the folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/errors.h"
#include "platform/headless/headless_platform.h"
#include "support/scratch_folder.h"

using namespace tesmark;
namespace fs = std::filesystem;

namespace {

// The headless backend without the game's powers over the machine: no program is started, no
// document opened, no module loaded, and message boxes print nothing.
class SandboxPlatform : public platform::HeadlessPlatform {
 public:
  SandboxPlatform() : HeadlessPlatform({}, 60000) {}
  bool openWithDesktop(const std::string&) override { return false; }
  bool startProcess(const std::string&, bool) override { return false; }
  bool childRunning() override { return false; }
  void* loadModule(const std::string&) override { return nullptr; }
  platform::Answer messageBox(const std::string&, const std::string&, platform::MessageBoxKind,
                              platform::MessageBoxIcon) override {
    return platform::Answer::Ok;
  }
};

const fs::path& scratchRoot() {
  static const fuzzing::ScratchFolder scratch("tesmark-run-fuzz-");
  return scratch.path;
}

// Fixture files are written plainly: the synced writer would make each run a disk flush.
void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 2 x 2 24-bit BMP.
std::string smallBmp() {
  std::string b(54 + 16, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  b[26] = 1;
  b[28] = 24;
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const fs::path game = scratchRoot() / "game";
  std::error_code ec;
  fs::remove_all(game, ec);
  fs::create_directories(game / "folder.bmp");
  writeFile(game / "0.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  writeFile(game / "a.bmp", smallBmp());
  writeFile(game / "a.ini", "[s]\nk=v\n");

  SandboxPlatform platform;
  EngineOptions options;
  options.gameDir = game;
  options.untilStatements = 3000;
  // Lower ceilings keep each input cheap; the checks are the same.
  options.limits.arrayElements = 1 << 20;
  options.limits.picturePixels = 1 << 21;
  options.limits.pictureBytes = 64u << 20;
  {
    Engine e(platform, options);
    try {
      engineMain(e);
    } catch (const ScriptError&) {
    } catch (const platform::RunStopped&) {
    }
  }
  setPictureLimits(MemoryLimits{}.picturePixels, MemoryLimits{}.pictureBytes);
  // Nothing the script wrote may land beside the game folder.
  for (const auto& entry : fs::directory_iterator(scratchRoot())) {
    if (entry.path() != game) __builtin_trap();
  }
  return 0;
}
