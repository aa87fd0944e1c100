// Engine start-up: the engine initialisation, the initialisation cycles that `definereset`
// repeats, and the run cycles in between.
#include <algorithm>
#include <string>

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/version.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/subsystem.h"
#include "interaction/button_state.h"
#include "interaction/input_dialog.h"
#include "interaction/interaction_settings.h"
#include "interaction/traps.h"
#include "persist/persist_settings.h"
#include "persist/save_state.h"
#include "persist/saves.h"
#include "platform/file_write.h"
#include "resources/game_files.h"
#include "shell/menu_settings.h"

namespace tesmark {
namespace {

// config.txt holds one switch; a file this big is no configuration and is ignored.
constexpr size_t kConfigFileLimit = size_t{1} << 20;

void readConfig(Engine& e) {
  auto path = findGameFileToRead(e.options.gameDir, "config.txt");
  if (!path) return;
  if (auto text = platform::readFileWhole(*path, kConfigFileLimit)) applyConfigText(e, *text);
}

}  // namespace

void applyConfigText(Engine& e, std::string_view text) {
  // Text mode, line by line, at most 255 bytes a line: only a line's start matters.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // With no line feed left, end is npos and the minimum is 255. The cut limits only what is
    // compared: the step below still moves past the whole line, so the tail of a 300-byte line is
    // not taken for a line of its own.
    std::string_view line = text.substr(0, std::min<size_t>(end, 255));
    // Just the first nine bytes are compared, in lower case, so other text may follow the word.
    // Nothing here sets the switch back to false.
    if (line.substr(0, 9) == "cdfadeoff") e.cdFadeOff = true;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

Engine::Engine(platform::Platform& p, EngineOptions o)
    : platform(p),
      options(std::move(o)),
      audio(std::make_unique<AudioSettings>()),
      sound(std::make_unique<AudioState>()),
      buttonState(std::make_unique<ButtonState>()),
      choices(std::make_unique<ChoiceState>()),
      buttons(std::make_unique<ButtonSettings>()),
      selection(std::make_unique<SelectionSettings>()),
      rightClick(std::make_unique<RightClickSettings>()),
      saves(std::make_unique<SaveSettings>()),
      globalData(std::make_unique<GlobalDataSwitches>()),
      menuBar(std::make_unique<MenuBarSettings>()),
      inputDialog(std::make_unique<InputDialogState>()),
      saveState(std::make_unique<SaveState>()) {
  registerAllCommands(commands);
  versionLines = {std::string("Tesmark Version ") + kVersion, "(C) Tesmark developers"};
  vars.resetLimits();
  setPictureLimits(options.limits.picturePixels, options.limits.pictureBytes);
}

void createScreen(Engine& e) {
  createScreenSurfaces(e.surfaces, e.screenWidth, e.screenHeight);
  // A width of 640 gives a quarter of 160 and centres at 160, 320 and 480.
  int quarter = e.screenWidth / 4;
  e.scene.standCentre = {quarter, e.screenWidth / 2, 3 * quarter};
  e.scene.standBaseline = e.screenHeight;
}

// unique_ptr needs the complete type of what it deletes, so the destructor is defined here, where
// the headers of the state types are included.
Engine::~Engine() = default;

// The order matters. The script must be loaded before scanLabels reads it, and the label table
// must be filled before runLoop executes jumps, which look up their targets there. Local variables
// are cleared in every cycle, the others only when loadGlobalVariables returns false.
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
  loadEnvironment(e);
  e.platform.window().showWindow();
  e.platform.clock().sleep(500);
  e.platform.input().setTimer(1, 100);
}

// Has no return of its own. The outer loop goes round once per initialisation cycle; the inner one
// enters the start state again each time runLoop comes back, until defineResetFlag is set. An
// error raised by reportError leaves both loops as an exception.
void engineMain(Engine& e) {
  // Files a writer killed half-way left beside the game's files.
  platform::removeStaleWriteTemporaries(e.options.gameDir);
  readConfig(e);
  e.debugFlag = findGameFile(e.options.gameDir, "debug.314").has_value();
  for (;;) {
    runInitialisationCycle(e);
    while (!e.run.defineResetFlag) {
      enterStartState(e);
      e.platform.clock().sleep(5);
      runLoop(e, false);
    }
    // Drops the old script text before the next cycle calls loadScript.
    e.script.buffer.reset();
  }
}

}  // namespace tesmark
