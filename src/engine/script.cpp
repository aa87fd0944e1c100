#include "engine/script.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/engine.h"
#include "engine/errors.h"
#include "platform/file_write.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

[[noreturn]] void tooLong(Engine& e) { reportError(e, "エラー", "シナリオが長すぎます。"); }

// Stores what a text-mode read of `raw` gives (CR LF becomes LF, a byte 0x1A ends the text) in
// `out`, at most `room` bytes; gives how many. Runs between CRs are copied whole.
size_t textModeInto(std::string_view raw, char* out, size_t room) {
  if (raw.empty()) return 0;
  const char* p = raw.data();
  const char* end = p + raw.size();
  if (const void* z = std::memchr(p, 0x1A, raw.size())) end = static_cast<const char*>(z);
  size_t stored = 0;
  auto put = [&](const char* from, size_t n) {
    n = std::min(n, room - stored);
    std::memcpy(out + stored, from, n);
    stored += n;
  };
  while (p < end && stored < room) {
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
    if (!cr) {
      put(p, static_cast<size_t>(end - p));
      break;
    }
    // A CR stays unless an LF follows it in the raw bytes (a 0x1A right after it ends the text).
    const bool dropped = cr + 1 < raw.data() + raw.size() && cr[1] == '\n';
    put(p, static_cast<size_t>(cr - p) + (dropped ? 0 : 1));
    p = cr + 1;
  }
  return stored;
}

// A numbered file bigger than this cannot fit the buffer even if every line ends in CR LF.
constexpr size_t kRawScriptFileLimit = size_t{2} * kScriptBufferSize;

// Reads a numbered script file in text mode; at most `room` bytes are stored. -1 when the file
// cannot be read (missing, a folder, a FIFO); a file too big for the buffer is reported unread.
int readTextFile(Engine& e, const std::filesystem::path& path, uint8_t* out, int room) {
  platform::ReadFailure why{};
  std::optional<std::string> raw = platform::readFileWhole(path, kRawScriptFileLimit, &why);
  if (!raw) {
    if (why == platform::ReadFailure::TooLarge) tooLong(e);
    return -1;
  }
  return static_cast<int>(textModeInto(*raw, reinterpret_cast<char*>(out), static_cast<size_t>(room)));
}

// Reads a scrambled script, undoing the exclusive-or; a file that cannot fit the buffer (with
// its added line feed and the terminating zero) is reported without being read whole.
void readScrambled(Engine& e, const std::filesystem::path& path, const uint8_t* key, size_t keyLength) {
  ScriptState& s = e.script;
  platform::ReadFailure why{};
  std::optional<std::string> bytes = platform::readFileWhole(path, kScriptBufferSize, &why);
  if (!bytes && why == platform::ReadFailure::TooLarge) tooLong(e);
  int total = 0;
  if (bytes) {
    if (bytes->size() >= static_cast<size_t>(kScriptBufferSize - 1)) tooLong(e);
    for (size_t i = 0; i < bytes->size(); ++i) {
      s.buffer[total++] = static_cast<uint8_t>((*bytes)[i]) ^ key[i % keyLength];
    }
  }
  s.buffer[total++] = '\n';
  s.buffer[total] = 0;
  s.length = total;
}

}  // namespace

std::string textModeBytes(std::string_view raw) {
  std::string out(raw.size(), '\0');
  out.resize(textModeInto(raw, out.data(), out.size()));
  return out;
}

void scrambleBytes(std::string& bytes, bool secure) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t key = secure ? kSecureScrambleKey[i % kSecureScrambleKey.size()] : kScrambleKey;
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ key);
  }
}

ScriptBuffer newScriptBuffer(size_t n) {
  auto* bytes = static_cast<uint8_t*>(std::calloc(n, 1));
  if (!bytes) throw std::bad_alloc();
  return ScriptBuffer(bytes);
}

void loadScript(Engine& e) {
  ScriptState& s = e.script;
  s.buffer = newScriptBuffer(kScriptBufferSize + 1);  // guard included
  s.position = 0;
  s.length = 0;
  s.lengthRecorded = false;
  s.fileEnd.fill(kMissingFileEnd);
  s.cache.clear();
  const auto& dir = e.options.gameDir;

  // Only regular files count: a folder named like a script is as good as missing.
  const bool haveText0 = findGameFileToRead(dir, "0.txt").has_value();
  auto secure = haveText0 ? std::nullopt : findGameFileToRead(dir, "tesm_sec.dat");
  auto plain = haveText0 || secure ? std::nullopt : findGameFileToRead(dir, "tesmark.dat");
  if (secure) {
    s.source = ScriptSource::SecureScrambled;
    readScrambled(e, *secure, kSecureScrambleKey.data(), kSecureScrambleKey.size());
  } else if (plain) {
    s.source = ScriptSource::Scrambled;
    readScrambled(e, *plain, &kScrambleKey, 1);
    s.lengthRecorded = true;
  } else {
    s.source = ScriptSource::Numbered;
    int total = 0;
    for (int n = 0; n < kScriptFiles; ++n) {
      auto path = findGameFileToRead(dir, std::to_string(n) + ".txt");
      int got = path ? readTextFile(e, *path, s.buffer.get() + total, kScriptBufferSize - 1 - total) : -1;
      if (got < 0) continue;
      total += got;
      s.fileEnd[n] = total;
      s.buffer[total++] = '\n';
      if (total >= kScriptBufferSize) {
        s.length = total;
        tooLong(e);
      }
    }
    s.buffer[total] = 0;
    s.length = total;
    s.lengthRecorded = true;
  }

  if (std::memcmp(s.buffer.get(), ";mode800", 8) == 0) {
    e.screenWidth = 800;
    e.screenHeight = 600;
  }
  e.platform.window().setScreenSize(e.screenWidth, e.screenHeight);
}

}  // namespace tesmark
