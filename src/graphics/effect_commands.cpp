// The effect commands: the script's own effect table, the window effect and the speed switches.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/effects.h"
#include "graphics/scene.h"

namespace tesmark {
namespace {

// The effect number, then its duration unless it is the instant 1, then the picture of the
// masked wipes 15 and 18.
void readEffectDefinition(Engine& e, EffectEntry& entry) {
  entry.number = readNumber(e);
  if (entry.number == 1) return;
  expectComma(e);
  entry.duration = readNumber(e);
  if (entry.number != 15 && entry.number != 18) return;
  expectComma(e);
  std::string image = readString(e);
  checkPictureName(e, image);
  entry.image = std::move(image);
}

void effectCommand(Engine& e) {
  const int n = readNumber(e);
  if (n < 2 || n > 255) reportError(e, "パラメータエラー", "effect命令の第一パラメータは2～255です。");
  expectComma(e);
  readEffectDefinition(e, e.effects.table[n]);
}

void windoweffectCommand(Engine& e) { readEffectDefinition(e, e.effects.windowEffect); }

void seteffectspeedCommand(Engine& e) { e.effects.speed = readNumber(e); }

void geteffectspeedCommand(Engine& e) {
  if (peekArgument(e) != '%') reportError(e, "構文エラー", "geteffectspeedの第一引数は数字変数です。");
  const int var = readNumericVariableNumber(e);
  e.vars.num[var] = e.effects.speed;
  e.vars.applyLimits();
}

void effectcutCommand(Engine& e) { e.effects.cut = true; }

void effectblankCommand(Engine& e) { e.effects.blank = readNumber(e); }

// effect, effectcut and effectblank belong to the define block.
const CommandEntry kCommands[] = {
    {"effect", effectCommand, true, "---p"},
    {"windoweffect", windoweffectCommand, false, "--p"},
    {"seteffectspeed", seteffectspeedCommand, false, "-"},
    {"geteffectspeed", geteffectspeedCommand, false, "-"},
    {"effectcut", effectcutCommand, true, ""},
    {"effectblank", effectblankCommand, true, "-"},
};

}  // namespace

std::span<const CommandEntry> effectCommands() { return kCommands; }

}  // namespace tesmark
