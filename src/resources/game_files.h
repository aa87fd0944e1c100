// Finding a file of the game folder by the name a script or the engine gives it. Names are
// Shift-JIS bytes that use `\` or `/` as separators in any case, as on the desktop the games
// were written for; the folder on disk may spell them in another case or in UTF-8.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tesmark {

// The regular file that `sjisName` names relative to `gameDir`. Each path component matches
// the first directory entry that equals it ignoring ASCII case, either as the raw Shift-JIS
// bytes or as their UTF-8 spelling; an exact spelling wins. Empty components and "." are
// skipped. nullopt when no such file exists.
std::optional<std::filesystem::path> findGameFile(const std::filesystem::path& gameDir,
                                                  std::string_view sjisName);

// Splits a Shift-JIS name at its separators (`\` and `/`, never the second byte of a
// double-byte character); empty components are dropped.
std::vector<std::string_view> splitSjisPath(std::string_view sjisName);

}  // namespace tesmark
