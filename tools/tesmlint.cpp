// tesmlint: checks a game's script and resources without playing it.
//
//   tesmlint [--json] GAME_DIR
//
// Prints one finding a line, FILE:LINE:COLUMN: error|warning: message (the script's own file
// names, UTF-8), sorted by file and line, then a summary line. Exit status: 0 when there are no
// errors, 1 when there are, 2 when the folder cannot be read.
#include <iostream>
#include <string>
#include <vector>

#include "lint/report.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tesmark::lint::runTesmlint(args, std::cout, std::cerr);
}
