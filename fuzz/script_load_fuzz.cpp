// The script loader on arbitrary files: numbered text files (text-mode conversion, gaps, the
// file end table) or one scrambled file. The buffer must hold what was loaded, end in a zero
// byte, and every position must map to a file and line and give an error report.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/script.h"
#include "platform/headless/headless_platform.h"
#include "support/scratch_folder.h"

using namespace tesmark;
namespace fs = std::filesystem;

namespace {

const fs::path& gameFolder() {
  static const fuzzing::ScratchFolder scratch("tesmark-load-fuzz-");
  return scratch.path;
}

// Fixture files are written plainly: the synced writer would make each run a disk flush.
void writeFixture(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Text-mode conversion alone: never longer, and no 0x1A left (a CR before CR LF stays, so
  // "\r\r\n" still ends in a CR LF pair).
  const std::string text = textModeBytes(input);
  if (text.size() > input.size() || text.find('\x1A') != std::string::npos) __builtin_trap();

  const fs::path& dir = gameFolder();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  // The first byte chooses the source; the rest is split at 0xFF into files. Numbered files
  // take their number from the byte after each split, so gaps and orders vary.
  const uint8_t mode = size ? data[0] % 3 : 0;
  std::string_view rest = size ? input.substr(1) : input;
  int piece = 0;
  while (!rest.empty() || piece == 0) {
    const size_t cut = rest.find('\xFF');
    std::string_view bytes = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (mode == 0) {
      const int number = bytes.empty() ? piece : static_cast<uint8_t>(bytes[0]) % 100;
      writeFixture(dir / (std::to_string(number) + ".txt"), bytes.empty() ? bytes : bytes.substr(1));
    } else {
      writeFixture(dir / (mode == 1 ? "tesmark.dat" : "tesm_sec.dat"), bytes);
      break;
    }
    ++piece;
  }

  static auto platform = platform::createHeadlessPlatform({});
  EngineOptions options;
  options.gameDir = dir;
  Engine e(*platform, options);
  try {
    loadScript(e);
  } catch (const ScriptError&) {
    return 0;
  }
  const ScriptState& s = e.script;
  if (s.length < 0 || s.length >= kScriptBufferSize || s.buffer[s.length] != 0) __builtin_trap();
  int previous = -1;
  for (int end : s.fileEnd) {
    if (end == kMissingFileEnd) continue;
    if (end <= previous || end >= s.length || s.buffer[end] != '\n') __builtin_trap();
    previous = end;
  }
  for (int p = 0; p <= s.length; p += 1 + s.length / 64) {
    const ScriptLocation loc = scriptLocation(e, p);
    if (loc.file < 0 || loc.file >= kScriptFiles || loc.line < 1) __builtin_trap();
    (void)buildErrorReport(e, "x", p);
  }
  return 0;
}
