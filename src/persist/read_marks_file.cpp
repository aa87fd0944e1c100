#include "persist/read_marks_file.h"

#include <algorithm>

#include "engine/engine.h"
#include "persist/game_data.h"

namespace tesmark {
namespace {

constexpr std::string_view kReadMarksFile = "kidoku.dat";

}  // namespace

void loadReadMarks(Engine& e) {
  TextState& t = e.text;
  t.readMarks.assign(static_cast<size_t>(std::max(e.script.length, 0)) / 8, 0);
  t.readMarksExist = true;
  // The bitmap of the longest script; a bigger file is none of ours and is left unread.
  if (auto bytes = readGameData(e, kReadMarksFile, kScriptBufferSize / 8 + 1)) applyReadMarkBytes(e, *bytes);
}

void applyReadMarkBytes(Engine& e, std::string_view bytes) {
  std::vector<uint8_t>& marks = e.text.readMarks;
  std::copy_n(bytes.begin(), std::min(bytes.size(), marks.size()), marks.begin());
}

void writeReadMarks(Engine& e) {
  const TextState& t = e.text;
  if (!t.readMarksExist) return;
  writeGameData(e, kReadMarksFile, std::span<const uint8_t>(t.readMarks));
}

}  // namespace tesmark
