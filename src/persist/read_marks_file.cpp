#include "persist/read_marks_file.h"

#include <algorithm>
#include <fstream>

#include "engine/engine.h"
#include "platform/file_write.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

constexpr std::string_view kReadMarksFile = "kidoku.dat";

}  // namespace

void loadReadMarks(Engine& e) {
  TextState& t = e.text;
  t.readMarks.assign(static_cast<size_t>(std::max(e.script.length, 0)) / 8, 0);
  t.readMarksExist = true;
  std::optional<std::filesystem::path> path = findGameFile(e.options.gameDir, kReadMarksFile);
  if (!path) return;
  std::ifstream in(*path, std::ios::binary);
  in.read(reinterpret_cast<char*>(t.readMarks.data()), static_cast<std::streamsize>(t.readMarks.size()));
}

void writeReadMarks(const Engine& e) {
  const TextState& t = e.text;
  if (!t.readMarksExist) return;
  platform::writeFileWhole(gameWritePath(e.options.gameDir, kReadMarksFile),
                           std::span<const uint8_t>(t.readMarks));
}

}  // namespace tesmark
