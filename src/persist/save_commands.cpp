// The save commands of scripts.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "persist/game_data.h"
#include "persist/save_state.h"
#include "persist/saves.h"

namespace tesmark {
namespace {

// The result of the save is dropped: after a failed save, which saveToSlot has already told the
// player, the script goes on.
void savegameCommand(Engine& e) { saveToSlot(e, readNumber(e)); }

void loadgameCommand(Engine& e) {
  // The argument has to be read first, because loadSlot moves the script position to the one in
  // the save.
  const int slot = readNumber(e);
  loadSlot(e, slot);
  e.run.gameLoaded = true;
}

void savefileexistCommand(Engine& e) {
  if (peekArgument(e) != '%') reportError(e, "エラー", "savefileexistの第一引数は数字変数です。");
  const int var = readNumericVariableNumber(e);
  expectComma(e);
  const int slot = readNumber(e);
  // Only the presence of the file is tested; a damaged save still counts as existing.
  e.vars.num[var] = gameDataToRead(e, slotFileName(slot)) ? 1 : 0;
}

void savetimeCommand(Engine& e) {
  const int slot = readNumber(e);
  static constexpr std::string_view kMessages[4] = {
      "savetimeの第二引数は数字変数です。", "savetimeの第三引数は数字変数です。",
      "savetimeの第四引数は数字変数です。", "savetimeの第五引数は数字変数です。"};
  // All four targets are read before the file is looked up, so the whole command is consumed
  // whether or not the slot exists.
  int vars[4];
  for (int i = 0; i < 4; ++i) {
    expectComma(e);
    vars[i] = numericTarget(e, kMessages[i]);
  }
  const std::optional<platform::TimeOfDay> time = slotTime(e, slot);
  if (!time) {
    // An empty slot sets only the first variable, to 0; the other three keep their values.
    e.vars.num[vars[0]] = 0;
    return;
  }
  e.vars.num[vars[0]] = time->month;
  e.vars.num[vars[1]] = time->day;
  e.vars.num[vars[2]] = time->hour;
  e.vars.num[vars[3]] = time->minute;
}

void saveonCommand(Engine& e) { e.saveState->savePointsOn = true; }
void saveoffCommand(Engine& e) { e.saveState->savePointsOn = false; }

constexpr CommandEntry kCommands[] = {
    {"savegame", savegameCommand},
    {"loadgame", loadgameCommand},
    {"savefileexist", savefileexistCommand},
    {"savetime", savetimeCommand},
    {"saveon", saveonCommand},
    {"saveoff", saveoffCommand},
};

}  // namespace

// persist_settings.cpp declares this function itself, not through a header, so a changed signature
// has to be changed there too.
std::span<const CommandEntry> saveCommands() { return kCommands; }

}  // namespace tesmark
