// Runs a small game made of script files (written in UTF-8 here, stored as Shift-JIS) in a
// fresh temporary game folder, and reports how it ended.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/headless/headless_platform.h"
#include "support/test_platform.h"

namespace tesmark::testing {

struct GameFolder {
  GameFolder();
  ~GameFolder();
  // Writes `utf8Text` as Shift-JIS (or the bytes as they are with `raw`).
  void write(const std::string& name, const std::string& utf8Text, bool raw = false) const;
  std::filesystem::path dir;
};

// The bytes of a file ("" when it cannot be read).
std::string fileBytes(const std::filesystem::path& path);

struct RunResult {
  int status = 0;              // 0 end, 1 error, 3 clock limit
  std::string errorTitle;      // UTF-8
  std::string errorMessage;    // UTF-8
  std::string errorReport;     // UTF-8
  std::vector<std::string> lines;  // text lines shown, UTF-8
  std::unique_ptr<TestPlatform> platform;                // runGame, runScript
  std::unique_ptr<platform::HeadlessPlatform> headless;  // the headless runs
  std::unique_ptr<Engine> engine;
  int32_t num(int n) const { return engine->vars.num[n]; }
  std::string str(int n) const;  // UTF-8
};

// Runs the game folder until `end`, an error or the clock limit; `setup` may adjust the engine
// before it starts.
RunResult runGame(const GameFolder& folder, const std::function<void(Engine&)>& setup = {});

// The same on a platform the test keeps (a TestPlatform that records what it is asked, say).
RunResult runGameOn(platform::Platform& platform, const GameFolder& folder,
                    const std::function<void(Engine&)>& setup = {});

// The text of a one-file game: "*define\n<define>game\n*start\n<body>" with "end" appended.
std::string oneFileGame(const std::string& body, const std::string& define = "");

// Runs a one-file game.
RunResult runScript(const std::string& body, const std::string& define = "");

// The same on the headless backend, with its virtual clock and the events file text `events`;
// the run stops with status 3 when the clock reaches `untilMs`.
RunResult runGameHeadless(const GameFolder& folder, const std::string& events, uint32_t untilMs = 600000,
                          const std::function<void(Engine&)>& setup = {});
RunResult runScriptHeadless(const std::string& body, const std::string& events, const std::string& define = "",
                            uint32_t untilMs = 600000);

}  // namespace tesmark::testing
