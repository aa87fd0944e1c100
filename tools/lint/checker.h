// The script checker behind tesmlint: reads a game's whole script with the engine's own loader,
// label scan and readers, without running it, and finds the mistakes that would otherwise show
// only when a player reaches them: labels, command words, resource files, Shift-JIS bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tesmark {
struct Engine;
}

namespace tesmark::lint {

enum class Severity { Error, Warning };

struct Finding {
  std::string file;  // the script's own file name: "0.txt", "tesmark.dat", ...
  int line = 1;      // 1-based
  int column = 1;    // 1-based, in characters (a double-byte character counts one)
  Severity severity = Severity::Error;
  std::string message;  // UTF-8
};

struct CheckResult {
  std::vector<Finding> findings;  // sorted by file (in script order), line and column
  // Command words used in the script whose arguments the command table does not describe, so
  // that labels and files in them went unchecked (UTF-8, sorted).
  std::vector<std::string> undescribedWords;
  int errors = 0;
  int warnings = 0;
};

// Loads the script of the game in `gameDir` and checks it. nullopt, with `problem` saying why,
// when the folder cannot be read or holds no script.
std::optional<CheckResult> checkGame(const std::filesystem::path& gameDir, std::string& problem);

// Checks the script already loaded into the engine's script buffer (labels not yet scanned).
CheckResult checkLoadedScript(Engine& e);

}  // namespace tesmark::lint
