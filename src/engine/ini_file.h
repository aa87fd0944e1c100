// The engine's own INI reader: "[section]" headers and "key=value" lines, names compared
// without regard to ASCII case, values trimmed and stripped of one pair of enclosing quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tesmark {

std::optional<std::string> findIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace tesmark
