// Headless runs of small games for the message window tests, with a hook on every text line,
// and the text layer's coverage read cell by cell.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/script_runner.h"

namespace tesmark::testing {

using LineHook = std::function<void(Engine&, std::string_view)>;

// runGameHeadless with `hook` called on each text line as it reaches the message window.
inline RunResult runTextGame(const GameFolder& folder, const std::string& events, const LineHook& hook,
                             uint32_t untilMs = 600000) {
  return runGameHeadless(folder, events, untilMs, [hook](Engine& e) {
    if (!hook) return;
    e.textSink = [&e, hook, record = e.textSink](std::string_view line) {
      record(line);
      hook(e, line);
    };
  });
}

inline std::string textGame(const std::string& body, const std::string& define = "") {
  return oneFileGame(body, define);
}

inline RunResult runText(const std::string& body, const std::string& events = "", const std::string& define = "",
                         const LineHook& hook = {}, uint32_t untilMs = 600000) {
  GameFolder folder;
  folder.write("0.txt", textGame(body, define));
  return runTextGame(folder, events, hook, untilMs);
}

// The summed coverage of the text layer inside the cell at (column, row) of the window grid.
inline long cellInk(const Engine& e, int column, int row) {
  const MessageWindow& w = e.text.window;
  const TextLayer& layer = e.text.layer;
  const int x0 = w.textLeft + column * w.pitchX, y0 = w.textTop + row * w.pitchY;
  long sum = 0;
  for (int y = y0; y < y0 + w.fontHeight && y < layer.height; ++y) {
    for (int x = x0; x < x0 + w.fontWidth && x < layer.width; ++x) sum += layer.coverage[y * layer.width + x];
  }
  return sum;
}

// The grid as text: '#' for a cell with ink, '.' for an empty one, rows joined by '|'.
inline std::string inkMap(const Engine& e, int columns, int rows) {
  std::string map;
  for (int row = 0; row < rows; ++row) {
    if (row) map += '|';
    for (int column = 0; column < columns; ++column) map += cellInk(e, column, row) > 0 ? '#' : '.';
  }
  return map;
}

// The absolute virtual time a `gettimer %N` recorded.
inline uint32_t timerAt(const RunResult& r, int var) { return r.engine->timerBase + static_cast<uint32_t>(r.num(var)); }

}  // namespace tesmark::testing
