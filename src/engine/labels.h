// The label table, filled once per initialisation cycle by scanning the script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/variables.h"

namespace tesmark {

inline constexpr int kMaxLabels = 5000;

struct Label {
  int position = 0;
  std::string name;     // lower-cased, without '*'
  bool logged = false;  // already in the label log: jumps skip the log lookup
};

struct LabelTable {
  std::vector<Label> labels;
  StringMap<int> index;

  void clear() {
    labels.clear();
    index.clear();
  }
  const Label* find(std::string_view lowerName) const {
    auto it = index.find(lowerName);
    return it == index.end() ? nullptr : &labels[it->second];
  }
};

struct Engine;

// One label line of the scan: the name, lower-cased, where its `*` stands, where the name and
// the blanks after it end, and its target.
struct LabelLine {
  std::string name;
  int star = 0;
  int afterName = 0;
  int position = 0;
};
// Moves the script position to the next label line at or after it and reads it; false at the
// end of the script. A label is the first non-blank item of a line.
bool nextLabelLine(Engine& e, LabelLine& line);

void scanLabels(Engine& e);
// Jumps to the label (the name is lower-cased first) and records it in the label log.
void jumpToLabel(Engine& e, std::string_view name);
// Reads a jump's label argument and gives the label's index; a missing label is reported. The
// label of a literal `*name` is kept in the statement cache for that position.
int readJumpTarget(Engine& e);
// Jumps to the label with that index and records it in the label log.
void jumpToLabelIndex(Engine& e, int index);
// The run loop passing a label line at the script position: reads the label and records it in
// the label log.
void passLabelLine(Engine& e);
// Re-reads the label log's membership into the table's `logged` marks (after the log changed).
void refreshLabelMarks(Engine& e);

}  // namespace tesmark
