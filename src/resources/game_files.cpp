#include "resources/game_files.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

bool isSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// ASCII case folding of UTF-8 text (its multi-byte sequences hold no ASCII bytes).
std::string foldUtf8(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// ASCII case folding of Shift-JIS text, leaving the second bytes of double-byte characters.
std::string foldSjis(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    if (isSjisLead(static_cast<uint8_t>(out[i]))) {
      ++i;
    } else {
      out[i] = lowerAscii(out[i]);
    }
  }
  return out;
}

bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

bool hasKind(const fs::path& p, bool wantDirectory) {
  std::error_code ec;
  return wantDirectory ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec);
}

// The entry of `dir` that `sjis` names, of the wanted kind.
std::optional<fs::path> findComponent(const fs::path& dir, std::string_view sjis,
                                      bool wantDirectory) {
  const std::string utf8 = isAscii(sjis) ? std::string(sjis) : platform::sjisToUtf8(sjis);
  for (const fs::path& exact : {dir / utf8, dir / std::string(sjis)}) {
    if (hasKind(exact, wantDirectory)) return exact;
  }
  const std::string utf8Folded = foldUtf8(utf8);
  const std::string sjisFolded = foldSjis(sjis);
  std::optional<fs::path> best;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (foldUtf8(name) != utf8Folded && foldSjis(name) != sjisFolded) continue;
    if (!hasKind(it->path(), wantDirectory)) continue;
    // Directory order is arbitrary; the smallest spelling keeps the choice stable.
    if (!best || it->path() < *best) best = it->path();
  }
  return best;
}

}  // namespace

std::vector<std::string_view> splitSjisPath(std::string_view sjisName) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  size_t i = 0;
  while (i < sjisName.size()) {
    const char c = sjisName[i];
    if (isSjisLead(static_cast<uint8_t>(c)) && i + 1 < sjisName.size()) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') {
      if (i > start) parts.push_back(sjisName.substr(start, i - start));
      start = i + 1;
    }
    ++i;
  }
  if (sjisName.size() > start) parts.push_back(sjisName.substr(start));
  return parts;
}

std::optional<fs::path> findGameFile(const fs::path& gameDir, std::string_view sjisName) {
  // A name is cut at its first zero byte, as the engine's names are zero-terminated.
  sjisName = sjisName.substr(0, sjisName.find('\0'));
  const std::vector<std::string_view> parts = splitSjisPath(sjisName);
  if (parts.empty()) return std::nullopt;
  fs::path current = gameDir;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == ".") {
      if (last) return std::nullopt;
      continue;
    }
    if (parts[i] == "..") {
      if (last) return std::nullopt;
      current /= "..";
      continue;
    }
    std::optional<fs::path> next = findComponent(current, parts[i], !last);
    if (!next) return std::nullopt;
    current = std::move(*next);
  }
  return current;
}

}  // namespace tesmark
