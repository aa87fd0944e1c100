// The engine's own INI reader: "[section]" headers and "key=value" lines, names compared
// without regard to ASCII case, values trimmed and stripped of one pair of enclosing quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tesmark {

std::optional<std::string> findIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// The largest INI file read (`getini`, the registry file): far more than any settings file.
inline constexpr size_t kIniFileLimit = size_t{4} << 20;

}  // namespace tesmark
