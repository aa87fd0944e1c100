// tesmscript: writes and reads the scrambled script files of a game.
//
//   tesmscript pack [--secure] GAME_DIR     0.txt ... 99.txt  ->  tesmark.dat (or tesm_sec.dat)
//   tesmscript unpack GAME_DIR [OUT_DIR]    tesm_sec.dat or tesmark.dat  ->  OUT_DIR/0.txt
//
// A packed script reads exactly as the numbered files do: the files are concatenated in number
// order in text mode (CR LF becomes LF) with one line feed after each; the engine adds the last.
// The engine prefers 0.txt to either scrambled file, so a released game ships without it.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/script.h"
#include "platform/file_write.h"
#include "resources/game_files.h"

namespace fs = std::filesystem;
using namespace tesmark;

namespace {

int usage() {
  std::cerr << "usage: tesmscript pack [--secure] GAME_DIR\n"
               "       tesmscript unpack GAME_DIR [OUT_DIR]\n";
  return 2;
}

// A numbered file bigger than this cannot fit the engine's buffer, whatever its line ends.
constexpr size_t kRawScriptFileLimit = size_t{2} * kScriptBufferSize;

int pack(const fs::path& dir, bool secure) {
  std::string script;
  int files = 0;
  for (int n = 0; n < kScriptFiles; ++n) {
    auto path = findGameFile(dir, std::to_string(n) + ".txt");
    if (!path) continue;
    std::optional<std::string> text = platform::readFileWhole(*path, kRawScriptFileLimit);
    if (!text) {
      std::cerr << "tesmscript: cannot read " << *path << " (not a file, or too long for the engine)\n";
      return 1;
    }
    if (files++) script += '\n';
    script += textModeBytes(*text);
  }
  if (!files) {
    std::cerr << "tesmscript: no numbered script files (0.txt ...) in " << dir << "\n";
    return 1;
  }
  if (script.size() + 1 >= static_cast<size_t>(kScriptBufferSize)) {
    std::cerr << "tesmscript: the script is too long for the engine\n";
    return 1;
  }
  scrambleBytes(script, secure);
  fs::path out = dir / (secure ? "tesm_sec.dat" : "tesmark.dat");
  if (!platform::writeFileWhole(out, script)) {
    std::cerr << "tesmscript: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "wrote " << out.string() << " from " << files << " file(s)\n";
  return 0;
}

int unpack(const fs::path& dir, const fs::path& outDir) {
  bool secure = true;
  auto path = findGameFile(dir, "tesm_sec.dat");
  if (!path) {
    secure = false;
    path = findGameFile(dir, "tesmark.dat");
  }
  if (!path) {
    std::cerr << "tesmscript: neither tesm_sec.dat nor tesmark.dat in " << dir << "\n";
    return 1;
  }
  std::optional<std::string> bytes = platform::readFileWhole(*path, kScriptBufferSize);
  if (!bytes) {
    std::cerr << "tesmscript: cannot read " << *path << " (not a file, or too long for the engine)\n";
    return 1;
  }
  std::string script = std::move(*bytes);
  scrambleBytes(script, secure);
  fs::path out = outDir / "0.txt";
  if (fs::exists(out)) {
    std::cerr << "tesmscript: " << out << " exists; not overwritten\n";
    return 1;
  }
  if (!platform::writeFileWhole(out, script)) {
    std::cerr << "tesmscript: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "wrote " << out.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string command = argv[1];
  if (command == "pack") {
    bool secure = std::string(argv[2]) == "--secure";
    if (argc != (secure ? 4 : 3)) return usage();
    return pack(argv[argc - 1], secure);
  }
  if (command == "unpack") {
    if (argc > 4) return usage();
    return unpack(argv[2], argc == 4 ? fs::path(argv[3]) : fs::path(argv[2]));
  }
  return usage();
}
