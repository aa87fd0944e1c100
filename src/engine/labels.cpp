#include "engine/labels.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"

namespace tesmark {

bool nextLabelLine(Engine& e, LabelLine& line) {
  const uint8_t* b = e.script.data();
  int& pos = e.script.position;
  for (;;) {
    uint8_t c = b[pos];
    if (c == 0) return false;
    if (c == ' ' || c == '\t' || c == '\n') {
      ++pos;
      continue;
    }
    if (c == '*') {
      line.star = pos;
      line.name = readLabel(e);
      for (char& ch : line.name) ch = static_cast<char>(toLowerAscii(static_cast<uint8_t>(ch)));
      line.afterName = pos;
      skipBlanks(e);
      if (b[pos] == '\n') ++pos;
      line.position = pos;
      return true;
    }
    // The rest of the line, up to its line feed or the end of the script.
    const char* rest = reinterpret_cast<const char*>(b + pos);
    pos += static_cast<int>(strchrnul(rest, '\n') - rest);
  }
}

void scanLabels(Engine& e) {
  e.labels.clear();
  e.script.cache.clear();  // kept labels are indices into the table made here
  e.script.position = 0;
  LabelLine line;
  while (nextLabelLine(e, line)) {
    const bool twice = e.labels.index.count(line.name) > 0;
    if (twice || e.labels.labels.size() >= static_cast<size_t>(kMaxLabels)) {
      e.script.position = line.afterName;  // the report points at the label's own line
      if (twice) reportError(e, "エラー", "ラベル*%sの多重定義です。", line.name);
      reportError(e, "エラー", "ラベルが5000を超えました。");
    }
    e.labels.index.emplace(line.name, static_cast<int>(e.labels.labels.size()));
    bool logged = e.logs.labels.contains(line.name);
    e.labels.labels.push_back(Label{line.position, std::move(line.name), logged});
  }
}

namespace {

// The index of the label named `name` (lower-cased first); reports a missing label.
int labelIndex(Engine& e, std::string_view name) {
  char lower[256];
  size_t n = name.size() < sizeof lower ? name.size() : sizeof lower - 1;
  for (size_t i = 0; i < n; ++i) lower[i] = static_cast<char>(toLowerAscii(static_cast<uint8_t>(name[i])));
  auto it = e.labels.index.find(std::string_view(lower, n));
  if (it == e.labels.index.end() || name.size() >= sizeof lower) {
    reportError(e, "ラベルエラー", "ラベル*%sは存在しません", name);
  }
  return it->second;
}

void logLabel(Engine& e, Label& label) {
  if (!label.logged) label.logged = e.logs.labels.add(label.name);
}

// Whether the label argument at the position (after blanks) is a literal `*name`.
bool literalLabelAt(const Engine& e, int pos) {
  const uint8_t* b = e.script.data();
  while (isBlank(b[pos])) ++pos;
  return b[pos] == '*';
}

}  // namespace

void jumpToLabel(Engine& e, std::string_view name) { jumpToLabelIndex(e, labelIndex(e, name)); }

void jumpToLabelIndex(Engine& e, int index) {
  Label& label = e.labels.labels[index];
  e.script.position = label.position;
  logLabel(e, label);
}

int readJumpTarget(Engine& e) {
  const int at = e.script.position;
  if (const CachedLabel* cached = e.script.cache.label(at)) {
    e.script.position = cached->after;
    return cached->label;
  }
  const bool literal = literalLabelAt(e, at);
  const int index = labelIndex(e, readLabel(e));
  if (literal) e.script.cache.putLabel(at, {index, e.script.position});
  return index;
}

void passLabelLine(Engine& e) {
  const int at = e.script.position;
  if (const CachedLabel* cached = e.script.cache.label(at)) {
    e.script.position = cached->after;
    logLabel(e, e.labels.labels[cached->label]);
    return;
  }
  std::string name = readLabel(e);
  auto it = e.labels.index.find(name);
  if (it == e.labels.index.end()) {
    e.logs.labels.add(name);  // a name the scan did not find (inside a line): logged, not kept
    return;
  }
  e.script.cache.putLabel(at, {it->second, e.script.position});
  logLabel(e, e.labels.labels[it->second]);
}

void refreshLabelMarks(Engine& e) {
  for (Label& label : e.labels.labels) label.logged = e.logs.labels.contains(label.name);
}

}  // namespace tesmark
