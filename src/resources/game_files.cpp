#include "resources/game_files.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/shift_jis.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> splitName(std::string_view name) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A '\' can be the second byte of a double-byte character; it only separates as a lead.
    if (isLeadByte(c) && i + 1 < name.size()) {
      current += name[i];
      current += name[++i];
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

bool hasHighBytes(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The entry of `dir` that `component` names, trying the exact spelling first.
std::optional<fs::path> matchComponent(const fs::path& dir, const std::string& component) {
  std::error_code ec;
  if (component == ".") return dir;
  if (component == "..") return dir / "..";
  std::string utf8 = hasHighBytes(component) ? platform::sjisToUtf8(component) : component;
  for (const std::string& spelling : {component, utf8}) {
    fs::path direct = dir / spelling;
    if (fs::exists(fs::symlink_status(direct, ec))) return direct;
  }
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (sameIgnoringCase(entry, component) || sameIgnoringCase(entry, utf8)) return it->path();
  }
  return std::nullopt;
}

bool isAbsolute(std::string_view name) { return !name.empty() && (name[0] == '/'); }

}  // namespace

std::optional<fs::path> findGameFile(const fs::path& gameDir, std::string_view sjisName) {
  std::vector<std::string> parts = splitName(sjisName);
  if (parts.empty()) return std::nullopt;
  fs::path current = isAbsolute(sjisName) ? fs::path("/") : gameDir;
  for (const std::string& part : parts) {
    auto next = matchComponent(current, part);
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

fs::path gameWritePath(const fs::path& gameDir, std::string_view sjisName) {
  std::vector<std::string> parts = splitName(sjisName);
  fs::path current = isAbsolute(sjisName) ? fs::path("/") : gameDir;
  bool matching = true;
  for (const std::string& part : parts) {
    if (matching) {
      if (auto next = matchComponent(current, part)) {
        current = *next;
        continue;
      }
      matching = false;
    }
    current /= hasHighBytes(part) ? platform::sjisToUtf8(part) : part;
  }
  return current;
}

}  // namespace tesmark
