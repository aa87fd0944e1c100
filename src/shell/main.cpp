// The `tesmark` command: runs a game folder in a window or headless.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/commands.h"
#include "engine/version.h"
#include "platform/data_files.h"
#include "platform/headless/headless_platform.h"
#include "platform/posix_services.h"
#include "shell/run_game.h"
#ifdef TESMARK_HAVE_SDL
#include "platform/sdl/sdl_platform.h"
#endif

namespace {

// Printed on standard output for --help and on standard error after a usage error. The defaults in
// parentheses are plain text, so a changed default has to be changed here too.
constexpr const char* kUsage =
    "usage: tesmark [OPTIONS] [GAME_DIR]\n"
    "\n"
    "Runs the game in GAME_DIR (the bundled demo game without it).\n"
    "\n"
    "  --headless         no window, no sound device: a virtual clock and an events file\n"
    "  --events FILE      (headless) input to deliver: lines 'AT_MS EVENT [ARGS]'\n"
    "  --until-ms N       (headless) stop when the virtual clock reaches N ms (600000)\n"
    "  --until-statements N  (headless) stop when N statements have run (no limit)\n"
    "  --epoch SECONDS    (headless) the time of day at virtual 0, in seconds since\n"
    "                     1970-01-01 00:00 UTC (946684800: 2000-01-01 00:00:00)\n"
    "  --screenshot FILE  when the run ends, write the window picture as a 24-bit BMP\n"
    "  --dump-state FILE  when the run ends, write variables, clock and position as JSON\n"
    "  --audio-log FILE   write what the engine plays, one JSON object a line\n"
    "  --verbose          print each text line the script shows on standard output\n"
    "  --version          print the version\n"
    "  --help             print this help\n"
    "\n"
    "Exit status: 0 the game ended, 1 a fatal error, 2 unusable command line or game folder,\n"
    "3 (headless) the clock reached --until-ms or --until-statements statements ran,\n"
    "128+n ended by signal n (SIGTERM, SIGINT, SIGHUP) after the orderly shutdown.\n";

// Returns the exit status so that a caller can print and leave in one statement.
int usageError(const std::string& message) {
  std::cerr << "tesmark: " << message << "\n\n" << kUsage;
  return 2;
}

}  // namespace

// Works in stages, each of which may end the program: read the options, settle the game folder,
// create the platform, take the folder's lock, run the game. The platform comes before the lock
// because the message about a second copy is shown through it.
int main(int argc, char** argv) {
  bool headless = false;
  tesmark::platform::HeadlessOptions headlessOptions;
  tesmark::RunOutputs outputs;
  tesmark::EngineOptions engineOptions;
  std::string gameDir;
  uint64_t untilStatements = 0;
  bool epochGiven = false;

  // Arguments act in the order given: --help or --version ends the program at once, so a bad
  // option before it is still an error while one after it is not seen.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Steps `i` past the value, so the loop does not read it as an argument of its own. A value
    // may begin with '-', which lets --epoch take a negative number. Returns null when the option
    // is the last argument.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "tesmark " << tesmark::kVersion << "\n";
      return 0;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--verbose") {
      engineOptions.verbose = true;
    } else if (arg == "--events" || arg == "--until-ms" || arg == "--until-statements" || arg == "--epoch" ||
               arg == "--screenshot" || arg == "--dump-state" || arg == "--audio-log") {
      const char* v = value(arg.c_str());
      if (!v) return usageError(arg + " needs a value");
      if (arg == "--events") {
        headlessOptions.eventsFile = v;
      } else if (arg == "--until-ms") {
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 10);
        // An empty value fails on *v and "12ms" on *end. "-1" is wrapped by strtoull to the
        // largest 64-bit value and so fails the range test, as does a number too large to convert.
        if (!*v || *end || n > 0xFFFFFFFFull) return usageError("--until-ms needs a number of milliseconds");
        headlessOptions.untilMs = static_cast<uint32_t>(n);
      } else if (arg == "--audio-log") {
        // Made absolute now, so the log's place does not depend on a later change of the working
        // directory.
        headlessOptions.audioLogFile = std::filesystem::absolute(v).string();
      } else if (arg == "--until-statements") {
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 10);
        // There is no upper limit here to catch a wrapped negative number, so a leading minus sign
        // is tested directly. 0 is refused because untilStatements uses it for "no limit".
        if (!*v || *end || *v == '-' || n == 0) return usageError("--until-statements needs a number of statements");
        untilStatements = n;
      } else if (arg == "--epoch") {
        // Years 1 to 9999, so every time of day the engine reads is a calendar date.
        constexpr long long kFirst = -62135596800LL, kLast = 253402300799LL;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // make a good number fail.
        errno = 0;
        const long long n = std::strtoll(v, &end, 10);
        if (!*v || *end || errno == ERANGE || n < kFirst || n > kLast) {
          return usageError("--epoch needs a number of seconds since 1970-01-01 00:00 UTC");
        }
        headlessOptions.epochSeconds = n;
        epochGiven = true;
      } else if (arg == "--screenshot") {
        outputs.screenshotFile = v;
      } else {
        // Reached by --dump-state, the one option of the group without its own test. An option
        // added to the group needs a branch above this one, or its value would be stored as the
        // state file.
        outputs.dumpStateFile = v;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else if (gameDir.empty()) {
      gameDir = arg;
    } else {
      return usageError("only one game folder can be given");
    }
  }
  // Tested after the loop, so --headless may stand before or after the options that need it.
  if (!headless && !headlessOptions.eventsFile.empty()) return usageError("--events needs --headless");
  if (!headless && epochGiven) return usageError("--epoch needs --headless (a window runs on the local time)");

  std::error_code ec;
  if (gameDir.empty()) {
    const std::optional<std::filesystem::path> demo = tesmark::platform::findDataFile("demo");
    if (!demo) {
      std::cerr << "tesmark: the bundled demo game is not installed beside the program; give a game folder\n";
      return 2;
    }
    engineOptions.gameDir = *demo;
  } else {
    engineOptions.gameDir = gameDir;
  }
  // With `ec` passed, a missing or unreadable path gives false instead of an exception, and ends
  // in the message below.
  if (!std::filesystem::is_directory(engineOptions.gameDir, ec)) {
    std::cerr << "tesmark: " << engineOptions.gameDir.string() << " is not a game folder\n";
    return 2;
  }
  engineOptions.gameDir = std::filesystem::absolute(engineOptions.gameDir, ec);

  // Declared outside the try block because the lock message and runGame use it afterwards.
  std::unique_ptr<tesmark::platform::Platform> platform;
  try {
    if (headless) {
      platform = tesmark::platform::createHeadlessPlatform(headlessOptions);
    } else {
#ifdef TESMARK_HAVE_SDL
      std::string reason;
      // Asked before the platform is created, so that the message can give the reason and point to
      // --headless.
      if (!tesmark::platform::sdlDisplayAvailable(reason)) {
        std::cerr << "tesmark: no display can be opened (" << reason << "); run with --headless\n";
        return 2;
      }
      platform = tesmark::platform::createSdlPlatform(headlessOptions.audioLogFile);
      outputs.showErrorBox = true;
      const int depth = tesmark::platform::sdlDesktopColourDepth();
      // Depths of 8 bits or less are refused. The box is shown through the platform just created,
      // and the exit status is 0 although no game ran.
      if (depth == 1 || depth == 4 || depth == 8) {
        platform->dialogs().messageBox("起動エラー", "このプログラムの実行にはハイカラー以上の環境が必要です。",
                                       tesmark::platform::MessageBoxKind::Ok, tesmark::platform::MessageBoxIcon::None);
        return 0;
      }
      engineOptions.window = true;
#else
      std::cerr << "tesmark: this build has no window backend; run with --headless\n";
      return 2;
#endif
    }
  } catch (const std::exception& error) {
    std::cerr << "tesmark: " << error.what() << "\n";
    return 2;
  }
  // One copy per game folder: a second would write the same saves and global data.
  tesmark::platform::InstanceLock instanceLock;
  if (!instanceLock.acquire(engineOptions.gameDir)) {
    platform->dialogs().messageBox("起動エラー", "同時に二つ実行しないでください", tesmark::platform::MessageBoxKind::Ok,
                                   tesmark::platform::MessageBoxIcon::Stop);
    return 0;
  }
  // Points to a local of main, which outlives the runGame call below; the lock is therefore held
  // for the whole run.
  outputs.instanceLock = &instanceLock;
  // In a window --until-statements is accepted but not passed on.
  if (headless) engineOptions.untilStatements = untilStatements;
  // Installed after the last early exit, just before the game starts.
  tesmark::platform::installExecSignals();
  tesmark::platform::installStopSignals();
  try {
    // The result of runGame becomes the exit status. Only a duplicate command word is caught here;
    // other exceptions pass through.
    return tesmark::runGame(*platform, engineOptions, outputs);
  } catch (const tesmark::DuplicateCommandWord& error) {  // the engine itself is broken
    std::cerr << "tesmark: " << error.what() << "\n";
    return 1;
  }
}
