// Whole files, read and written. Reads take only regular files and never more than the bound the
// caller gives, so a folder, a FIFO, a device or a huge file named by a game cannot hang the
// engine or exhaust its memory. Writes go whole or not at all: into a temporary file beside the
// target, flushed and synced, then renamed over it and the folder synced, so a crash while
// writing never destroys the file that was there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tesmark::platform {

enum class ReadFailure {
  Missing,     // no such file, or it cannot be opened
  NotRegular,  // a folder, a FIFO, a device, a socket
  TooLarge,    // more bytes than the bound
  Failed,      // a read error
};

// What a read accepts: a game's files are regular files only; a file named on the command line
// may also be a pipe or a terminal (`--events <(...)`), which is read until it ends.
enum class ReadSource { RegularFile, FileOrStream };

// The whole of the regular file at `path`, at most `limit` bytes; nullopt otherwise, with the
// reason in `why` when given. Opening never blocks (a FIFO is refused, not waited on) unless
// streams are accepted.
std::optional<std::string> readFileWhole(const std::filesystem::path& path, size_t limit,
                                         ReadFailure* why = nullptr,
                                         ReadSource source = ReadSource::RegularFile);

// Whether `path` names a regular file (symbolic links followed).
bool isRegularFile(const std::filesystem::path& path);

// `write` fills the stream; the file replaces the target only if every write succeeded.
bool writeFileWhole(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
bool writeFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes);
bool writeFileWhole(const std::filesystem::path& path, std::string_view bytes);

// The suffix of the writers' temporary files ("NAME.XXXXXX" followed by it).
inline constexpr std::string_view kWriteTemporarySuffix = ".tesmark-tmp";

// Removes the temporary files a writer killed half-way left in `folder` (only names of the
// writers' own form); returns how many were removed.
int removeStaleWriteTemporaries(const std::filesystem::path& folder);

}  // namespace tesmark::platform
