// The engine's one failure path: every fatal error is a ScriptError carrying the title and the
// finished report text (message, location, excerpt), both Shift-JIS. The shell catches it,
// shows the report, runs the destruction sequence and ends the process with status 1.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tesmark {

struct Engine;

class ScriptError : public std::exception {
 public:
  ScriptError(std::string title, std::string message, std::string report)
      : title(std::move(title)), message(std::move(message)), report(std::move(report)) {}
  const char* what() const noexcept override { return message.c_str(); }

  std::string title;    // Shift-JIS
  std::string message;  // Shift-JIS, as the caller gave it
  std::string report;   // Shift-JIS: message, blank line, "N.txt line:L", excerpt
};

// Where a script position lies: the numbered file and the 1-based line in it.
struct ScriptLocation {
  int file = 0;
  int line = 1;
};

ScriptLocation scriptLocation(const Engine& e, int position);

// Builds the report for the current script position and throws. Titles and messages are
// UTF-8 literals in the source; they are converted to Shift-JIS here. Script bytes quoted in a
// message (a label, a word) are passed already in Shift-JIS through `sjisArgument`, which
// replaces the first "%s" of the message.
[[noreturn]] void reportError(Engine& e, std::string_view titleUtf8, std::string_view messageUtf8);
[[noreturn]] void reportError(Engine& e, std::string_view titleUtf8, std::string_view messageUtf8,
                              std::string_view sjisArgument);

// The report layout, apart from the engine: message, two line feeds, "%d.txt line:%d\n", and the
// excerpt of up to three lines before `position`, marked with '|' and '>'.
std::string buildErrorReport(const Engine& e, std::string_view messageSjis, int position);

}  // namespace tesmark
