/*
 * Turns a fatal error into a thrown ScriptError. reportError converts the texts to Shift-JIS,
 * tries an error save if the switch asks for one, and has buildErrorReport add the place and an
 * excerpt. The place comes from scriptLocation, which maps a byte position in the joined script to
 * a file number and a line. reportError takes the place from e.script.position, so a caller that
 * wants another spot shown must set that first.
 */
#include "engine/errors.h"

#include <algorithm>

#include "engine/engine.h"
#include "persist/saves.h"
#include "platform/platform.h"

namespace tesmark {
namespace {

// The excerpt's working buffer; a longer excerpt keeps its end, nearest the error.
constexpr size_t kExcerptLimit = 2000;

std::string substitute(std::string_view message, std::string_view argument) {
  std::string out(message);
  size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, argument);
  return out;
}

}  // namespace

ScriptLocation scriptLocation(const Engine& e, int position) {
  ScriptLocation loc;
  const uint8_t* b = e.script.data();
  if (!b) return loc;
  position = std::clamp(position, 0, std::max(e.script.length, 0));
  int start = 0;
  if (e.script.source == ScriptSource::Numbered) {
    int lastLoaded = -1;
    int lastStart = 0;
    int previousEnd = -1;
    for (int n = 0; n < kScriptFiles; ++n) {
      int end = e.script.fileEnd[n];
      if (end == kMissingFileEnd) continue;
      lastLoaded = n;
      // A file starts one byte after the end of the loaded file before it: with ends 99 and 249,
      // position 120 lies in the second file, which starts at 100. A position past the last end
      // stays with the last loaded file.
      lastStart = previousEnd + 1;
      if (position <= end) break;
      previousEnd = end;
    }
    if (lastLoaded >= 0) {
      loc.file = lastLoaded;
      start = lastStart;
    }
  }
  loc.line = 1 + static_cast<int>(std::count(b + start, b + position, '\n'));
  return loc;
}

std::string buildErrorReport(const Engine& e, std::string_view messageSjis, int position) {
  std::string report(messageSjis);
  report += "\n\n";
  ScriptLocation loc = scriptLocation(e, position);
  report += std::to_string(loc.file) + ".txt line:" + std::to_string(loc.line) + "\n";

  const uint8_t* b = e.script.data();
  if (!b) return report;
  position = std::clamp(position, 0, std::max(e.script.length, 0));
  int from = 0;
  int seen = 0;
  int lastFeed = -1;
  // Reading back stops at the third line feed. For four lines a, b, c and d with the position
  // after d, the excerpt holds b and c marked '|' and d marked '>'.
  for (int p = position - 1; p >= 0; --p) {
    if (b[p] != '\n') continue;
    if (lastFeed < 0) lastFeed = p;
    if (++seen == 3) {
      from = p;
      break;
    }
  }
  std::string excerpt;
  for (int p = from; p < position; ++p) {
    excerpt += static_cast<char>(b[p]);
    if (b[p] == '\n') excerpt += (p == lastFeed) ? '>' : '|';
  }
  if (excerpt.size() > kExcerptLimit) excerpt.erase(0, excerpt.size() - kExcerptLimit);
  report += excerpt;
  return report;
}

void reportError(Engine& e, std::string_view titleUtf8, std::string_view messageUtf8) {
  reportError(e, titleUtf8, messageUtf8, {});
}

void reportError(Engine& e, std::string_view titleUtf8, std::string_view messageUtf8,
                 std::string_view sjisArgument) {
  std::string title = platform::utf8ToSjis(titleUtf8);
  std::string message = substitute(platform::utf8ToSjis(messageUtf8), sjisArgument);
  // If saveErrorSlot fails through this same function, the flag makes the inner call skip the save
  // and throw at once, and the catch below drops that error.
  if (e.switches.errorSave && !e.reportingError) {
    // A failure while saving must not hide the error being reported.
    e.reportingError = true;
    try {
      saveErrorSlot(e);
    } catch (...) {
    }
    e.reportingError = false;
  }
  std::string report = buildErrorReport(e, message, e.script.position);
  throw ScriptError(std::move(title), std::move(message), std::move(report));
}

}  // namespace tesmark
