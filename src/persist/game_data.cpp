/*
 * Chooses once per engine between the game folder and the player's data folder, then reads, writes
 * and removes the game's own files there by name. Each public function reaches chooseFolder before
 * it touches a path, and the choice is kept in SaveState: `userFolder` holds a value only when the
 * game folder cannot be written. Reading tries that folder first and falls back to the game
 * folder, while writing and removing use the chosen folder alone.
 */
#include "persist/game_data.h"

#include "engine/engine.h"
#include "persist/save_state.h"
#include "persist/saves.h"
#include "platform/file_write.h"
#include "platform/user_data.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

// The game's name in the player's data folder: the game folder's own name.
std::string gameName(const fs::path& gameDir) {
  fs::path p = gameDir.lexically_normal();
  // A trailing slash leaves the normalised path without a file name: "games/demo/" gives "", and
  // its parent path then gives "demo".
  if (p.filename().empty()) p = p.parent_path();
  std::string name = p.filename().string();
  return name.empty() || name == "." || name == ".." ? std::string("game") : name;
}

void chooseFolder(Engine& e) {
  SaveState& s = *e.saveState;
  if (s.folderChosen) return;
  s.folderChosen = true;
  if (platform::folderWritable(e.options.gameDir)) {
    s.userFolder.reset();
    s.dataFolder = e.options.gameDir;
  } else {
    s.userFolder = platform::userDataFolder(gameName(e.options.gameDir));
    s.dataFolder = *s.userFolder;
    // Files a writer killed half-way left there.
    platform::removeStaleWriteTemporaries(*s.userFolder);
  }
}

}  // namespace

const fs::path& gameDataFolder(Engine& e) {
  chooseFolder(e);
  return e.saveState->dataFolder;
}

std::optional<fs::path> gameDataToRead(Engine& e, std::string_view name) {
  chooseFolder(e);
  if (e.saveState->userFolder) {
    const fs::path p = *e.saveState->userFolder / std::string(name);
    if (platform::isRegularFile(p)) return p;
  }
  // Also reached when the player's folder lacks the file, so one that came with the game is still
  // found.
  return findGameFileToRead(e.options.gameDir, name);
}

std::optional<std::string> readGameData(Engine& e, std::string_view name, size_t limit) {
  std::optional<fs::path> path = gameDataToRead(e, name);
  if (!path) return std::nullopt;
  return platform::readFileWhole(*path, limit);
}

namespace {

// Where the file `name` is written (the player's data folder made when it is used).
std::optional<fs::path> pathToWrite(Engine& e, std::string_view name) {
  chooseFolder(e);
  if (e.saveState->userFolder) {
    std::error_code ec;
    fs::create_directories(*e.saveState->userFolder, ec);
    return *e.saveState->userFolder / std::string(name);
  }
  return gameWritePath(e.options.gameDir, name);
}

}  // namespace

bool writeGameData(Engine& e, std::string_view name, std::span<const uint8_t> bytes, bool noteFailure) {
  const std::optional<fs::path> path = pathToWrite(e, name);
  const bool written = path && platform::writeFileWhole(*path, bytes);
  // A success is noted even with `noteFailure` false, because noteGameFileWrite then forgets an
  // earlier failure of this name.
  if (noteFailure || written) noteGameFileWrite(e, name, written);
  return written;
}

void removeGameData(Engine& e, std::string_view name) {
  const std::optional<fs::path> path = pathToWrite(e, name);
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link of this name does not count as a
  // regular file and stays.
  if (path && fs::is_regular_file(fs::symlink_status(*path, ec))) fs::remove(*path, ec);
}

bool writeGameData(Engine& e, std::string_view name, std::string_view bytes) {
  return writeGameData(e, name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tesmark
