/*
 * Turns the result of a script check into a command's output and exit status. runTesmlint parses
 * the options, hands the one folder to checkGame and passes the result to either the text or the
 * JSON writer. Both writers keep the order of the findings and take the totals from the result
 * instead of counting again.
 */
#include "lint/report.h"

#include "platform/json_text.h"

namespace tesmark::lint {
namespace {

const char kUsage[] =
    "usage: tesmlint [--json] GAME_DIR\n"
    "Reads the game's whole script without running it and reports wrong labels, unknown\n"
    "command words, missing pictures, sounds and videos, and bad Shift-JIS, as\n"
    "FILE:LINE:COLUMN: error|warning: message. Exit status: 0 no errors, 1 errors, 2 the\n"
    "folder cannot be read.\n";

const char* severityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

// Adds a plain "s" unless n is 1, so 0 gives "0 errors" and 1 gives "1 error"; `what` must be a
// noun with a regular plural.
std::string counted(int n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string jsonString(std::string_view utf8) {
  std::string out;
  platform::appendJsonString(out, utf8);
  return out;
}

}  // namespace

// The summary line is written even when there are no findings.
void writeText(const CheckResult& result, std::ostream& out) {
  for (const Finding& f : result.findings) {
    out << f.file << ':' << f.line << ':' << f.column << ": " << severityName(f.severity) << ": "
        << f.message << '\n';
  }
  out << "tesmlint: " << counted(result.errors, "error") << ", " << counted(result.warnings, "warning");
  if (!result.undescribedWords.empty()) {
    out << "; the arguments of " << counted(static_cast<int>(result.undescribedWords.size()), "command word")
        << " are not described and were not checked:";
    for (const std::string& w : result.undescribedWords) out << ' ' << w;
  }
  out << '\n';
}

void writeJson(const CheckResult& result, std::ostream& out) {
  out << "{\"findings\": [";
  for (size_t i = 0; i < result.findings.size(); ++i) {
    const Finding& f = result.findings[i];
    // The separator comes before each finding, so the last one leaves no trailing comma, which
    // JSON forbids. Severity is quoted by hand because it is one of two fixed words.
    out << (i ? ",\n  " : "\n  ") << "{\"file\": " << jsonString(f.file) << ", \"line\": " << f.line
        << ", \"column\": " << f.column << ", \"severity\": \"" << severityName(f.severity)
        << "\", \"message\": " << jsonString(f.message) << "}";
  }
  out << (result.findings.empty() ? "" : "\n") << "], \"errors\": " << result.errors
      << ", \"warnings\": " << result.warnings << ", \"undescribedWords\": [";
  for (size_t i = 0; i < result.undescribedWords.size(); ++i) {
    out << (i ? ", " : "") << jsonString(result.undescribedWords[i]);
  }
  out << "]}\n";
}

// `args` must not include the program name, which would count as a folder. Arguments are handled
// in order: "--help" before an unknown option returns 0, after it 2.
int runTesmlint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool json = false;
  std::vector<std::string> folders;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a == "-h" || a == "--help") {
      out << kUsage;
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      err << "tesmlint: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      folders.push_back(a);
    }
  }
  if (folders.size() != 1) {
    err << kUsage;
    return 2;
  }
  std::string problem;
  const std::optional<CheckResult> result = checkGame(folders[0], problem);
  if (!result) {
    err << "tesmlint: " << problem << "\n";
    return 2;
  }
  if (json) writeJson(*result, out);
  else writeText(*result, out);
  // Warnings alone still give 0.
  return result->errors ? 1 : 0;
}

}  // namespace tesmark::lint
