// Engine start-up: the engine initialisation, the initialisation cycles that `definereset`
// repeats, and the run cycles in between.
#include <fstream>
#include <string>

#include "audio/sound.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "interaction/traps.h"
#include "persist/saves.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

void readConfig(Engine& e) {
  auto path = findGameFile(e.options.gameDir, "config.txt");
  if (!path) return;
  std::ifstream in(*path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 255) line.resize(255);
    if (line.compare(0, 9, "cdfadeoff") == 0) e.cdFadeOff = true;
  }
}

// The settings that each initialisation cycle returns to their start values.
void resetCycleSettings(Engine& e) {
  e.vars.resetLimits();
  e.vars.arrays.clear();
  e.labels.clear();
  e.run.defineResetFlag = false;
  e.input.leftClicked = false;
  e.input.rightClicked = false;
  resetSubsystemCycleSettings(e);
}

}  // namespace

Engine::Engine(platform::Platform& p, EngineOptions o) : platform(p), options(std::move(o)) {
  registerAllCommands(commands);
  versionLines = {"Tesmark Version 1.99", "(C) Tesmark developers"};
  vars.resetLimits();
}

void runInitialisationCycle(Engine& e) {
  resetCycleSettings(e);
  e.random.seed(e.platform.clock().ticks());
  stopAllSound(e, true);
  loadScript(e);
  createScreen(e);
  e.vars.clearRange(0, kLocalVariables);
  if (!loadGlobalVariables(e)) e.vars.clearRange(kLocalVariables, kVariables);
  e.vars.clearAliases();
  scanLabels(e);
  runLoop(e, true);
  loadLogs(e);
  finishCycleSetup(e);
  e.platform.window().showWindow();
  e.platform.clock().sleep(500);
  e.platform.input().setTimer(1, 100);
}

void engineMain(Engine& e) {
  readConfig(e);
  e.debugFlag = findGameFile(e.options.gameDir, "debug.314").has_value();
  for (;;) {
    runInitialisationCycle(e);
    while (!e.run.defineResetFlag) {
      enterStartState(e);
      e.platform.clock().sleep(5);
      runLoop(e, false);
    }
    e.script.buffer.reset();
  }
}

}  // namespace tesmark
