#include "engine/labels.h"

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
    while (b[pos] != '\n' && b[pos] != 0) ++pos;
  }
}

void scanLabels(Engine& e) {
  e.labels.clear();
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

void jumpToLabel(Engine& e, std::string_view name) {
  char lower[256];
  size_t n = name.size() < sizeof lower ? name.size() : sizeof lower - 1;
  for (size_t i = 0; i < n; ++i) lower[i] = static_cast<char>(toLowerAscii(static_cast<uint8_t>(name[i])));
  auto it = e.labels.index.find(std::string_view(lower, n));
  if (it == e.labels.index.end() || name.size() >= sizeof lower) {
    reportError(e, "ラベルエラー", "ラベル*%sは存在しません", name);
  }
  Label& label = e.labels.labels[it->second];
  e.script.position = label.position;
  if (!label.logged) label.logged = e.logs.labels.add(label.name);
}

void refreshLabelMarks(Engine& e) {
  for (Label& label : e.labels.labels) label.logged = e.logs.labels.contains(label.name);
}

}  // namespace tesmark
