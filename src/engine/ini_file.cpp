/*
 * Finds one value in INI text in a single pass, without building a table. Each line is cut off and
 * trimmed, a header switches inSection on or off, and the first matching key inside a matching
 * section wins. A section that appears again later is searched there too if the key has not turned
 * up yet.
 */
#include "engine/ini_file.h"


namespace tesmark {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> findIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
  bool inSection = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A header without ']' matches nothing, so it also ends the section before it.
      inSection = close != std::string_view::npos &&
                  equalsIgnoringCase(trim(line.substr(1, close - 1)), trim(section));
      continue;
    }
    if (!inSection) continue;
    // The first '=' splits the line, so a=b=c gives the value b=c.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || !equalsIgnoringCase(trim(line.substr(0, eq)), trim(key))) continue;
    std::string_view value = trim(line.substr(eq + 1));
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace tesmark
