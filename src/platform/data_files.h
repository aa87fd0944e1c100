// The program's own data files (the fontconfig file, the bundled demo game, a General MIDI
// sound font), found relative to the running program rather than at a path compiled in: an
// installed program looks in PREFIX/share/tesmark beside its PREFIX/bin, a program in the build
// tree in the share/tesmark folder the build makes beside it (links to the sources).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tesmark::platform {

// The folder of the running executable; empty when the system does not say.
std::filesystem::path programFolder();

// The folders searched for data files, first match wins: `program`/share/tesmark (the build
// tree), then `program`/../share/tesmark (installed).
std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& program);

// `relative` (a file or a folder) in the first data folder of the running program holding it.
std::optional<std::filesystem::path> findDataFile(std::string_view relative);
std::optional<std::filesystem::path> findDataFile(const std::filesystem::path& program,
                                                  std::string_view relative);

// The General MIDI sound font: "soundfont.sf2" in a data folder (a game maker's own), else the
// small one the system's package installs, below the program's prefix or /usr.
std::optional<std::filesystem::path> findSoundFont(const std::filesystem::path& program);

}  // namespace tesmark::platform
