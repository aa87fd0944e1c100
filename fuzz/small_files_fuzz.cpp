// The small files the engine reads whole: INI text (`getini` and the registry file), config.txt
// and kidoku.dat. The input's first line names a section and a key (split at '|'); the rest is
// the file.
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/ini_file.h"
#include "persist/read_marks_file.h"
#include "platform/headless/headless_platform.h"
#include "text/read_marks.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = input.find('\n');
  const std::string_view query = input.substr(0, lineEnd);
  const std::string_view file = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
  const size_t bar = query.find('|');
  const std::string_view section = query.substr(0, bar);
  const std::string_view key = bar == std::string_view::npos ? std::string_view() : query.substr(bar + 1);

  if (auto value = findIniValue(file, section, key)) {
    // A value is a piece of one line of the file.
    if (value->size() > file.size() || value->find('\n') != std::string::npos) __builtin_trap();
  }

  static auto platform = platform::createHeadlessPlatform({});
  static Engine e(*platform, EngineOptions{});
  e.cdFadeOff = false;
  applyConfigText(e, file);
  if (e.cdFadeOff && file.find("cdfadeoff") == std::string_view::npos) __builtin_trap();

  // The read marks of a script of some length from the input, filled from the file's bytes.
  const size_t marks = size ? data[0] * 7u : 0;
  e.text.readMarks.assign(marks, 0);
  e.text.readMarksExist = true;
  applyReadMarkBytes(e, file);
  if (e.text.readMarks.size() != marks) __builtin_trap();
  for (int p = 0; p < static_cast<int>(marks * 8) + 16; p += 5) {
    markRead(e, p);
    if (p / 8 < static_cast<int>(marks) && !isRead(e, p)) __builtin_trap();
  }
  return 0;
}
