// The define block's settings of the save screens and the global data files, and the
// persistence subsystem's descriptor.
#include "persist/persist_settings.h"

#include "engine/engine.h"
#include "engine/readers.h"
#include "engine/subsystem.h"
#include "persist/save_state.h"
#include "persist/saves.h"
#include "platform/platform.h"

namespace tesmark {
namespace {

void savenumberCommand(Engine& e) { e.saves->savenumber = readNumber(e); }

void savenameCommand(Engine& e) {
  SaveSettings& s = *e.saves;
  s.saveTitle = readString(e);
  expectComma(e);
  s.loadTitle = readString(e);
  expectComma(e);
  s.slotWord = readString(e);
}

void globalonCommand(Engine& e) { e.globalData->globalon = true; }
void filelogCommand(Engine& e) { e.logs.fileLogOn = true; }
void labellogCommand(Engine& e) { e.logs.labelLogOn = true; }

const CommandEntry kCommands[] = {
    {"savenumber", savenumberCommand, true},
    {"savename", savenameCommand, true},
    {"filelog", filelogCommand, true},
    {"labellog", labellogCommand, true},
    {"globalon", globalonCommand, true},
};

void resetCycle(Engine& e) {
  SaveSettings& s = *e.saves;
  s.savenumber = 9;
  s.saveTitle = platform::utf8ToSjis("＜セーブ＞");
  s.loadTitle = platform::utf8ToSjis("＜ロード＞");
  s.slotWord = platform::utf8ToSjis("しおり");
}

void resetGame(Engine& e) {
  // Save points on, and the next snapshot a whole copy of the new game.
  e.saveState->savePointsOn = true;
  noteSavedParts(*e.saveState, saved::kAll);
}

}  // namespace

std::span<const CommandEntry> saveCommands();

const Subsystem& persistSubsystem() {
  static const Subsystem s{"persist", {kCommands, saveCommands()}, resetCycle, resetGame, writeGlobalData};
  return s;
}

}  // namespace tesmark
