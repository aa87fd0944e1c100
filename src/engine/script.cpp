#include "engine/script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/errors.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

[[noreturn]] void tooLong(Engine& e) { reportError(e, "エラー", "シナリオが長すぎます。"); }

// Turns raw bytes into what a text-mode read gives, piece by piece as they are read: CR LF
// becomes LF and a byte 0x1A ends the text. At most `room` bytes are stored in `out`.
class TextModeWriter {
 public:
  TextModeWriter(char* out, size_t room) : out_(out), room_(room) {}

  // Takes the next raw bytes; false once the text has ended or the room is full.
  bool add(const char* p, size_t n) {
    if (done_) return false;
    const char* end = p + n;
    bool eof = false;
    if (const void* z = std::memchr(p, 0x1A, n)) {
      end = static_cast<const char*>(z);
      eof = true;
    }
    if (pendingCR_ && (p < end || eof)) {
      pendingCR_ = false;
      if (p == end || *p != '\n') put("\r", 1);
    }
    while (p < end && !done_) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
      if (!cr) {
        put(p, static_cast<size_t>(end - p));
        break;
      }
      put(p, static_cast<size_t>(cr - p));
      p = cr + 1;
      if (p == end) {
        if (eof) {
          put("\r", 1);  // the CR before the 0x1A stays
        } else {
          pendingCR_ = true;  // the next piece decides
        }
      } else if (*p != '\n') {
        put("\r", 1);
      }
    }
    if (eof) done_ = true;
    return !done_;
  }
  // The end of the raw bytes: a CR still waiting for its next byte stays.
  size_t finish() {
    if (pendingCR_ && !done_) put("\r", 1);
    pendingCR_ = false;
    done_ = true;
    return stored_;
  }

 private:
  void put(const char* p, size_t n) {
    const size_t take = std::min(n, room_ - stored_);
    std::memcpy(out_ + stored_, p, take);
    stored_ += take;
    if (stored_ == room_) done_ = true;
  }
  char* out_;
  size_t room_;
  size_t stored_ = 0;
  bool pendingCR_ = false;
  bool done_ = false;
};

// Reads a numbered script file in text mode; at most `room` bytes are stored.
int readTextFile(const std::filesystem::path& path, uint8_t* out, int room) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  TextModeWriter text(reinterpret_cast<char*>(out), static_cast<size_t>(room));
  std::vector<char> chunk(1 << 16);
  size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), f)) > 0 && text.add(chunk.data(), got)) {
  }
  std::fclose(f);
  return static_cast<int>(text.finish());
}

// Reads a scrambled script, undoing the exclusive-or; stops at the buffer's end.
void readScrambled(Engine& e, const std::filesystem::path& path, const uint8_t* key, size_t keyLength) {
  ScriptState& s = e.script;
  FILE* f = std::fopen(path.c_str(), "rb");
  size_t total = 0;
  if (f) {
    constexpr size_t kLimit = kScriptBufferSize - 1;
    size_t got;
    while ((got = std::fread(s.buffer.get() + total, 1, std::min<size_t>(1 << 16, kLimit - total), f)) > 0) {
      for (size_t i = total; i < total + got; ++i) s.buffer[i] ^= key[i % keyLength];
      total += got;
      if (total == kLimit && std::fgetc(f) != EOF) {
        std::fclose(f);
        tooLong(e);
      }
    }
    std::fclose(f);
  }
  s.buffer[total++] = '\n';
  if (total >= kScriptBufferSize) tooLong(e);
  s.buffer[total] = 0;
  s.length = static_cast<int>(total);
}

}  // namespace

std::string textModeBytes(std::string_view raw) {
  std::string out(raw.size(), '\0');
  TextModeWriter text(out.data(), out.size());
  text.add(raw.data(), raw.size());
  out.resize(text.finish());
  return out;
}

void scrambleBytes(std::string& bytes, bool secure) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t key = secure ? kSecureScrambleKey[i % kSecureScrambleKey.size()] : kScrambleKey;
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ key);
  }
}

void loadScript(Engine& e) {
  ScriptState& s = e.script;
  s.buffer = std::make_unique<uint8_t[]>(kScriptBufferSize + 1);  // zero-filled, guard included
  s.position = 0;
  s.length = 0;
  s.lengthRecorded = false;
  s.fileEnd.fill(kMissingFileEnd);
  s.cache.clear();
  const auto& dir = e.options.gameDir;

  const bool haveText0 = findGameFile(dir, "0.txt").has_value();
  auto secure = haveText0 ? std::nullopt : findGameFile(dir, "tesm_sec.dat");
  auto plain = haveText0 || secure ? std::nullopt : findGameFile(dir, "tesmark.dat");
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
      auto path = findGameFile(dir, std::to_string(n) + ".txt");
      int got = path ? readTextFile(*path, s.buffer.get() + total, kScriptBufferSize - 1 - total) : -1;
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
