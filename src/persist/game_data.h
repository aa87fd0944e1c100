// Where the engine keeps a game's own files (the save slots and the global data files): the
// game folder, or, when that cannot be written (an installed game), the player's data folder
// $XDG_DATA_HOME/tesmark/GAME, which is then also looked in first when reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tesmark {

struct Engine;

// The existing file `name` (ASCII) of the game's own files.
std::optional<std::filesystem::path> gameDataToRead(Engine& e, std::string_view name);
// The file `name` is written whole or not at all. False when it could not be written; the
// failure is said as noteGameFileWrite says it unless the caller says it itself.
bool writeGameData(Engine& e, std::string_view name, std::span<const uint8_t> bytes, bool noteFailure = true);
bool writeGameData(Engine& e, std::string_view name, std::string_view bytes);
// Removes the file `name` (a regular file only) from the folder the files are written to.
void removeGameData(Engine& e, std::string_view name);
// The whole of the file `name`, at most `limit` bytes; nullopt when missing, not a regular
// file or larger.
std::optional<std::string> readGameData(Engine& e, std::string_view name, size_t limit);

// The folder the files are written to (chosen once per engine).
const std::filesystem::path& gameDataFolder(Engine& e);

}  // namespace tesmark
