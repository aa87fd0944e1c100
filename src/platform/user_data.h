// Where a game's own files go when its folder cannot be written (an installed game).
#pragma once

#include <filesystem>
#include <string_view>

namespace tesmark::platform {

// $XDG_DATA_HOME/tesmark/GAME, or ~/.local/share/tesmark/GAME when XDG_DATA_HOME is unset or
// not absolute. Not created here.
std::filesystem::path userDataFolder(std::string_view gameName);

// Whether the process may create files in `folder`.
bool folderWritable(const std::filesystem::path& folder);

}  // namespace tesmark::platform
