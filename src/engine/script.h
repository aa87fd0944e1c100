// The script buffer and the script position: the whole game script in one buffer, the position
// a byte offset into it, the engine's only program counter.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/statement_cache.h"

namespace tesmark {

inline constexpr int kScriptBufferSize = 5242880;  // 0x500000
inline constexpr int kScriptFiles = 100;
inline constexpr int kMissingFileEnd = 9999999;
// The buffer a text line is assembled in, its terminating zero included; the rest is cut.
inline constexpr int kTextLineBuffer = 528;

// Which source the script came from; the error reporter locates positions differently.
enum class ScriptSource { Numbered, Scrambled, SecureScrambled };

// Zero-filled script bytes from calloc, which gets a large block as fresh pages from the system:
// only the pages the script fills become resident (a zeroing new[] would touch all 5 MB).
struct FreeScriptBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
using ScriptBuffer = std::unique_ptr<uint8_t[], FreeScriptBytes>;
// n zero bytes; throws std::bad_alloc when there is no memory.
ScriptBuffer newScriptBuffer(size_t n);

struct ScriptState {
  // kScriptBufferSize bytes plus a guard zero, so a reader that looks one byte past the
  // terminating zero still stays inside the allocation.
  ScriptBuffer buffer;
  int position = 0;
  int length = 0;          // bytes loaded, added line feeds included, terminating zero excluded
  bool lengthRecorded = false;
  ScriptSource source = ScriptSource::Numbered;
  std::array<int32_t, kScriptFiles> fileEnd{};
  StatementCache cache;  // emptied whenever the script is loaded or its labels scanned

  const uint8_t* data() const { return buffer.get(); }
  uint8_t at(int pos) const { return buffer[pos]; }
  uint8_t cur() const { return buffer[position]; }
};

struct Engine;

// Fills the script buffer from the game folder: numbered text files, or one of the scrambled
// files when 0.txt is absent. Applies the ;mode800 header.
void loadScript(Engine& e);

// A numbered script file's bytes as a text-mode read gives them: CR LF becomes LF and a byte
// 0x1A ends the text.
std::string textModeBytes(std::string_view raw);

// Undoes (or applies: it is its own inverse) the exclusive-or of a scrambled script file.
void scrambleBytes(std::string& bytes, bool secure);

// The descrambling keys of the two scrambled script files; the script tool uses them too.
inline constexpr uint8_t kScrambleKey = 0x84;
inline constexpr std::array<uint8_t, 5> kSecureScrambleKey = {0x79, 0x57, 0x0D, 0x80, 0x04};

}  // namespace tesmark
