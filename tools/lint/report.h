// tesmlint's command line and output: the findings as editors and CI read them, or as JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lint/checker.h"

namespace tesmark::lint {

// `tesmlint [--json] GAME_DIR`: 0 no errors, 1 errors, 2 the folder cannot be read (or the
// command line is wrong).
int runTesmlint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The findings one a line, FILE:LINE:COLUMN: error|warning: message, then the summary line.
void writeText(const CheckResult& result, std::ostream& out);
void writeJson(const CheckResult& result, std::ostream& out);

}  // namespace tesmark::lint
