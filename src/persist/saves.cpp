#include "persist/saves.h"

#include <iostream>
#include <string>

#include "engine/engine.h"
#include "persist/read_marks_file.h"

namespace tesmark {

void takeSaveSnapshot(Engine&) {}
void saveErrorSlot(Engine&) {}
bool loadGlobalVariables(Engine&) { return false; }
void loadLogs(Engine& e) { refreshLabelMarks(e); }
void writeGlobalData(Engine& e) {
  // Of the global data files only the read marks exist so far.
  writeReadMarks(e);
}

void noteGameFileWrite(Engine& e, std::string_view fileNameUtf8, bool written) {
  WriteFailures& w = e.writeFailures;
  const std::string name(fileNameUtf8);
  if (written) {
    w.failing.erase(name);
    return;
  }
  if (!w.failing.insert(name).second) return;
  const std::string text = "ファイル" + name + "に書き込めません。フォルダが書き込み禁止か、ディスクが一杯です。";
  std::cerr << "tesmark: " << text << std::endl;
  if (e.options.window && !w.shown) {
    w.shown = true;
    e.platform.dialogs().messageBox("書き込みエラー", text, platform::MessageBoxKind::Ok, platform::MessageBoxIcon::Stop);
  }
}

}  // namespace tesmark
