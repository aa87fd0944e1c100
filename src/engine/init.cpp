// Engine start-up: the engine initialisation, the initialisation cycles that `definereset`
// repeats, and the run cycles in between.
#include <fstream>
#include <string>

#include "audio/audio_settings.h"
#include "audio/sound.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/subsystem.h"
#include "interaction/input_dialog.h"
#include "interaction/interaction_settings.h"
#include "interaction/traps.h"
#include "persist/persist_settings.h"
#include "persist/saves.h"
#include "resources/game_files.h"
#include "shell/menu_settings.h"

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

}  // namespace

Engine::Engine(platform::Platform& p, EngineOptions o)
    : platform(p),
      options(std::move(o)),
      audio(std::make_unique<AudioSettings>()),
      buttons(std::make_unique<ButtonSettings>()),
      selection(std::make_unique<SelectionSettings>()),
      rightClick(std::make_unique<RightClickSettings>()),
      saves(std::make_unique<SaveSettings>()),
      globalData(std::make_unique<GlobalDataSwitches>()),
      menuBar(std::make_unique<MenuBarSettings>()),
      inputDialog(std::make_unique<InputDialogState>()) {
  registerAllCommands(commands);
  versionLines = {"Tesmark Version 1.99", "(C) Tesmark developers"};
  vars.resetLimits();
}

void createScreen(Engine& e) {
  createScreenSurfaces(e.surfaces, e.screenWidth, e.screenHeight);
  int quarter = e.screenWidth / 4;
  e.scene.standCentre = {quarter, e.screenWidth / 2, 3 * quarter};
  e.scene.standBaseline = e.screenHeight;
}

Engine::~Engine() = default;

void runInitialisationCycle(Engine& e) {
  resetSubsystemCycleSettings(e);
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
