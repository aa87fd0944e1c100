#include "persist/game_data.h"

#include <fstream>
#include <iostream>

#include "engine/engine.h"
#include "platform/file_write.h"
#include "platform/user_data.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

// The game's name in the player's data folder: the game folder's own name.
std::string gameName(const fs::path& gameDir) {
  fs::path p = gameDir.lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  std::string name = p.filename().string();
  return name.empty() || name == "." || name == ".." ? std::string("game") : name;
}

void chooseFolder(Engine& e) {
  SaveState& s = e.save;
  if (s.folderChosen) return;
  s.folderChosen = true;
  if (platform::folderWritable(e.options.gameDir)) {
    s.userFolder.reset();
    s.dataFolder = e.options.gameDir;
  } else {
    s.userFolder = platform::userDataFolder(gameName(e.options.gameDir));
    s.dataFolder = *s.userFolder;
  }
}

}  // namespace

const fs::path& gameDataFolder(Engine& e) {
  chooseFolder(e);
  return e.save.dataFolder;
}

std::optional<fs::path> gameDataToRead(Engine& e, std::string_view name) {
  chooseFolder(e);
  if (e.save.userFolder) {
    std::error_code ec;
    fs::path p = *e.save.userFolder / std::string(name);
    if (fs::is_regular_file(p, ec)) return p;
  }
  std::optional<fs::path> found = findGameFile(e.options.gameDir, name);
  std::error_code ec;
  if (found && !fs::is_regular_file(*found, ec)) return std::nullopt;
  return found;
}

std::optional<std::string> readGameData(Engine& e, std::string_view name, size_t limit) {
  std::optional<fs::path> path = gameDataToRead(e, name);
  if (!path) return std::nullopt;
  std::error_code ec;
  const uintmax_t size = fs::file_size(*path, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool writeGameData(Engine& e, std::string_view name, std::span<const uint8_t> bytes) {
  chooseFolder(e);
  fs::path path;
  if (e.save.userFolder) {
    std::error_code ec;
    fs::create_directories(*e.save.userFolder, ec);
    path = *e.save.userFolder / std::string(name);
  } else {
    path = gameWritePath(e.options.gameDir, name);
  }
  const bool written = platform::writeFileWhole(path, bytes);
  if (!written) std::cerr << "tesmark: cannot write " << path.string() << std::endl;
  return written;
}

bool writeGameData(Engine& e, std::string_view name, std::string_view bytes) {
  return writeGameData(e, name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tesmark
