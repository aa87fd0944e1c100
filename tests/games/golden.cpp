// tesmark_golden: plays the golden games of tests/games through the real `tesmark --headless`
// and compares what each run produced with the outputs recorded in its expected/ folder, or
// records them anew with --record. tests/games/README.md describes a game folder.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data_files.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // relative path -> bytes

const char kUsage[] =
    "usage: tesmark_golden [--record] [--tesmark PROGRAM] GAME_FOLDER...\n"
    "Plays each golden game headless and compares its outputs with GAME_FOLDER/expected\n"
    "(or, with --record, writes them there). PROGRAM defaults to the tesmark beside this one.\n";

// A file that cannot be opened reads as an empty string. play and playOnce count on this for the
// optional files `args` and `runs`.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Every regular file below `dir`, by its path relative to `dir` ('/' between folders).
Files readTree(const fs::path& dir) {
  Files files;
  // A missing folder gives an empty map rather than an error; play turns that into its own message
  // when the game has no files.
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).generic_string()] = readFile(entry.path());
    }
  }
  return files;
}

// A script file of the game: "N.txt" at the top of the folder.
bool isScriptFile(const std::string& relative) {
  // regex_match must cover the whole relative path, so "12.txt" matches but "sub/12.txt" does not.
  static const std::regex name("[0-9]+\\.txt");
  return std::regex_match(relative, name);
}

// Owns a new temporary folder for as long as the object lives. play keeps one on its stack, so the
// folder goes away when play returns and also when it throws.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in place, which is why it gets
    // the string's own buffer and why pattern holds the real folder name afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tesmark-golden-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs `argv` in `cwd` with standard output and error into files; the exit status, or -1.
int runProgram(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& out,
               const fs::path& err) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The files are opened before chdir, so relative paths still count from the caller's folder.
    // Standard input is /dev/null, so the program cannot wait for the terminal.
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit ends the child without running destructors or flushing output buffers copied from the
    // parent, which would otherwise appear twice.
    if (in < 0 || o < 0 || e < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    // execv wants non-const pointers but does not change the strings. They point into argv, which
    // stays alive until the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // args[0] is used as a path, with no search through PATH, and it is resolved after the chdir;
    // main therefore passes an absolute one.
    execv(args[0], args.data());
    // Reached only when execv failed. The parent sees 127 as the exit status.
    _exit(127);
  }
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return -1;
  // A program ended by a signal gets 128 plus its number, as in a shell: SIGABRT, 6, gives 134.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

// Splits at white space only. Quotes have no meaning, so one word in `args` cannot contain a
// blank.
std::vector<std::string> splitWords(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// One run of the game in `game` (prepared by play), its outputs gathered under `prefix`.
void playOnce(const fs::path& tesmark, const fs::path& folder, const fs::path& game, const fs::path& scratch,
              const fs::path& events, const std::string& prefix, Files& result) {
  // The first run has an empty prefix and uses "run" and "state.json" in the scratch folder; the
  // second has "run2/" and uses "run2/run" and "run2/state.json".
  const fs::path run = scratch / (prefix + "run");
  fs::create_directories(run);
  const fs::path state = scratch / (prefix + "state.json");
  std::vector<std::string> argv = {tesmark.string(), "--headless", "--dump-state", state.string()};
  if (fs::exists(events)) {
    argv.push_back("--events");
    // The program starts in another folder, so a relative events path would no longer lead to the
    // file.
    argv.push_back(fs::absolute(events).string());
  }
  for (const std::string& word : splitWords(readFile(folder / "args"))) argv.push_back(word);
  argv.push_back(game.string());
  const fs::path out = scratch / (prefix + "stdout.txt"), err = scratch / (prefix + "stderr.txt");
  // Taken just before each run, because the game folder is shared by all the runs: what an earlier
  // run saved there belongs to the starting point, and only this run's changes become outputs.
  const Files before = readTree(game);
  const int status = runProgram(argv, run, out, err);

  result[prefix + "status"] = std::to_string(status) + "\n";
  if (fs::exists(state)) result[prefix + "state.json"] = readFile(state);
  for (const fs::path& stream : {out, err}) {
    const std::string text = readFile(stream);
    if (!text.empty()) result[prefix + stream.filename().string().substr(prefix.size())] = text;
  }
  // The program is started inside the run folder, so whatever it writes to its current folder is
  // gathered here as "shots/".
  for (const auto& [name, bytes] : readTree(run)) result[prefix + "shots/" + name] = bytes;
  const Files after = readTree(game);
  std::string removed;
  for (const auto& [name, bytes] : before) {
    if (!after.contains(name)) removed += name + "\n";
  }
  if (!removed.empty()) result[prefix + "removed.txt"] = removed;
  for (const auto& [name, bytes] : after) {
    auto it = before.find(name);
    // A file counts as output when it is new or its bytes changed. One rewritten with the same
    // content is left out.
    if (it == before.end() || it->second != bytes) result[prefix + "files/" + name] = bytes;
  }
}

// Plays the game of `folder` and gathers its outputs under the names expected/ uses. With a
// `runs` file (a number N), the game is played N times in the same folder, as a player starts
// it again; the outputs of run K after the first are under "runK/", and run K reads
// eventsK.txt when there is one.
Files play(const fs::path& tesmark, const fs::path& folder) {
  ScratchFolder scratch;
  const fs::path game = scratch.path() / "game";
  fs::create_directories(game);

  // The game's own sources are UTF-8 scripts; a game kept elsewhere (game_dir) is a real game
  // folder, played as stored.
  const bool outside = !fs::exists(folder / "game") && fs::exists(folder / "game_dir");
  // An absolute path in game_dir replaces `folder` in the join, a relative one is taken from it.
  // An empty game_dir makes at(0) throw, and main reports that for this game.
  const fs::path source =
      outside ? folder / splitWords(readFile(folder / "game_dir")).at(0) : folder / "game";
  Files input = readTree(source);
  if (input.empty()) throw std::runtime_error("no game files in " + source.string());
  for (auto& [name, bytes] : input) {
    // Only the numbered scripts at the top are converted to Shift_JIS; other files are copied byte
    // for byte. The game is always played from this copy, so its source folder stays as it was.
    if (!outside && isScriptFile(name)) bytes = tesmark::platform::utf8ToSjis(bytes);
    writeFile(game / name, bytes);
  }

  const std::vector<std::string> runsWords = splitWords(readFile(folder / "runs"));
  // No `runs` file means one run. atoi gives 0 for a word that is not a number, and max raises
  // that to 1.
  const int runs = runsWords.empty() ? 1 : std::max(1, std::atoi(runsWords[0].c_str()));
  Files result;
  for (int k = 1; k <= runs; ++k) {
    const std::string prefix = k == 1 ? "" : "run" + std::to_string(k) + "/";
    fs::path events = folder / ("events" + std::to_string(k) + ".txt");
    // The first run reads events.txt even if an events1.txt exists. The second reads events2.txt
    // when there is one, else events.txt again.
    if (k == 1 || !fs::exists(events)) events = folder / "events.txt";
    if (!prefix.empty()) fs::create_directories(scratch.path() / prefix);
    playOnce(tesmark, folder, game, scratch.path(), events, prefix, result);
  }
  return result;
}

bool isText(const std::string& name) {
  return name == "status" || name.ends_with(".json") || name.ends_with(".txt");
}

// Where two outputs part: the first differing line of a text, the differing pixels of a BMP,
// else the first differing byte.
std::string describeDifference(const std::string& name, const std::string& want, const std::string& got) {
  std::ostringstream d;
  if (isText(name)) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
      // Both lines are read before the test, so the two texts stay in step. When one text ends
      // first, the difference is shown against "(end)".
      const bool ma = static_cast<bool>(std::getline(a, la)), mb = static_cast<bool>(std::getline(b, lb));
      if (!ma && !mb) break;
      if (ma != mb || la != lb) {
        d << "    line " << line << "\n    expected: " << (ma ? la : "(end)") << "\n    actual:   "
          << (mb ? lb : "(end)") << "\n";
        break;
      }
    }
    return d.str();
  }
  auto get32 = [](const std::string& s, size_t at) {
    uint32_t v = 0;
    // The number is stored with its lowest byte first, so the loop starts at the highest: the
    // bytes 36 00 00 00 in hexadecimal give 54.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
  };
  // Pixels are compared only when sizes and the 54 header bytes agree and the pixel data starts at
  // byte 54. Any other pair is compared byte by byte at the end.
  if (name.ends_with(".bmp") && want.size() == got.size() && want.size() > 54 &&
      want.compare(0, 54, got, 0, 54) == 0 && get32(want, 10) == 54) {
    const int width = static_cast<int>(get32(want, 18)), height = static_cast<int>(get32(want, 22));
    // Each row is padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 +
    // 3) / 4 * 4 = 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    long count = 0;
    int firstX = -1, firstY = -1;
    for (int row = 0; row < height; ++row) {
      for (int x = 0; x < width; ++x) {
        const size_t at = 54 + row * stride + static_cast<size_t>(x) * 3;
        if (at + 3 > want.size() || want.compare(at, 3, got, at, 3) == 0) continue;
        // Row 0 is the bottom row of the picture, so with a height of 480 it is reported as y =
        // 479. The "first" pixel is thus the leftmost one in the lowest row that differs.
        if (count++ == 0) firstX = x, firstY = height - 1 - row;
      }
    }
    d << "    " << count << " pixels differ; the first at (" << firstX << ", " << firstY << ") from the top left\n";
    return d.str();
  }
  const size_t n = std::min(want.size(), got.size());
  // If one output is the beginning of the other, this stops at the length of the shorter one.
  size_t at = 0;
  while (at < n && want[at] == got[at]) ++at;
  d << "    " << want.size() << " bytes expected, " << got.size() << " actual; first difference at byte " << at
    << "\n";
  return d.str();
}

// Compares; prints every difference and returns whether there was none.
bool compare(const std::string& game, const Files& expected, const Files& actual) {
  bool same = true;
  // Prints the heading for the game before its first difference only, and marks the comparison as
  // failed.
  auto report = [&](const std::string& what) {
    if (same) std::cerr << game << ": outputs differ from expected/\n";
    same = false;
    std::cerr << what;
  };
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      report("  " + name + ": expected, not produced\n");
    } else if (it->second != bytes) {
      report("  " + name + ": differs\n" + describeDifference(name, bytes, it->second));
    }
  }
  // The first loop finds missing and changed outputs; this one finds the extra ones. Text is
  // quoted up to 400 bytes, other files only by name.
  for (const auto& [name, bytes] : actual) {
    if (expected.contains(name)) continue;
    std::string what = "  " + name + ": produced, not expected\n";
    if (isText(name)) what += "    " + bytes.substr(0, 400) + (bytes.size() > 400 ? "..." : "") + "\n";
    report(what);
  }
  return same;
}

}  // namespace

// Returns 0 when every game passed or was recorded, 1 when some game failed, and 2 for a wrong
// command line or a missing program.
int main(int argc, char** argv) {
  bool record = false;
  std::optional<fs::path> tesmark;
  std::vector<fs::path> games;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--record") {
      record = true;
    } else if (a == "--tesmark" && i + 1 < argc) {
      tesmark = argv[++i];
    } else if (a == "--help" || (!a.empty() && a[0] == '-')) {
      // A --tesmark without a program after it also lands here, since the branch above needs a
      // following word.
      std::cerr << kUsage;
      return a == "--help" ? 0 : 2;
    } else {
      games.push_back(a);
    }
  }
  if (!tesmark) tesmark = tesmark::platform::programFolder() / "tesmark";
  if (games.empty() || !fs::exists(*tesmark)) {
    std::cerr << (games.empty() ? "no game folder given\n" : "no program " + tesmark->string() + "\n") << kUsage;
    return 2;
  }
  int failures = 0;
  for (const fs::path& folder : games) {
    // A folder given with a trailing '/' has an empty filename, so "games/demo/" takes its name
    // "demo" from the parent path.
    const std::string name = folder.filename().empty() ? folder.parent_path().filename().string()
                                                       : folder.filename().string();
    // An exception counts as a failure of this game alone; the games after it are still played.
    try {
      const Files actual = play(fs::absolute(*tesmark), folder);
      if (record) {
        // The old recording is removed only after play has returned, so a game that throws keeps
        // it. Removing the whole folder also drops outputs the game no longer produces.
        fs::remove_all(folder / "expected");
        for (const auto& [file, bytes] : actual) writeFile(folder / "expected" / file, bytes);
        std::cout << name << ": recorded " << actual.size() << " outputs\n";
      } else if (!fs::is_directory(folder / "expected")) {
        std::cerr << name << ": nothing recorded yet; record it with tesmark_golden --record " << folder.string()
                  << "\n";
        ++failures;
      } else if (!compare(name, readTree(folder / "expected"), actual)) {
        ++failures;
      } else {
        std::cout << name << ": as expected\n";
      }
    } catch (const std::exception& error) {
      std::cerr << name << ": " << error.what() << "\n";
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
