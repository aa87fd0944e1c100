// Files written whole or not at all: into a temporary file beside the target, flushed, then
// renamed over it, so a crash while writing never destroys the file that was there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string_view>

namespace tesmark::platform {

// `write` fills the stream; the file replaces the target only if every write succeeded.
bool writeFileWhole(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
bool writeFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes);
bool writeFileWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tesmark::platform
