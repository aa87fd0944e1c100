// Names in the game folder. Games are written on a case-insensitive file system and name files
// like "BG\Title.BMP" in Shift-JIS; on disk the folder may spell them in another case, with '/'
// separators, or in UTF-8. Every lookup of a game file goes through here.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tesmark {

// The existing file or folder that `sjisName` names below `gameDir`: '\' and '/' both separate,
// each component matches case-insensitively (ASCII letters), and a component also matches its
// UTF-8 spelling. An absolute name is looked up as it stands.
std::optional<std::filesystem::path> findGameFile(const std::filesystem::path& gameDir,
                                                  std::string_view sjisName);

// Where to write the file `sjisName`: the existing file if there is one, otherwise the name
// with its existing folders matched as above and the rest spelled in UTF-8.
std::filesystem::path gameWritePath(const std::filesystem::path& gameDir, std::string_view sjisName);

}  // namespace tesmark
