// The Engine: one object that owns the state of every subsystem. There are no hidden globals,
// so a test can build as many engines as it likes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "engine/commands.h"
#include "engine/labels.h"
#include "engine/limits.h"
#include "engine/script.h"
#include "engine/variables.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/surface.h"
#include "interaction/input.h"
#include "interaction/traps.h"
#include "platform/platform.h"
#include "text/text_state.h"
#include "resources/resolve.h"

namespace tesmark {

struct AudioSettings;
struct AudioState;
struct ButtonState;
struct ChoiceState;
struct ButtonSettings;
struct SelectionSettings;
struct RightClickSettings;
struct SaveSettings;
struct GlobalDataSwitches;
struct SaveState;
struct MenuBarSettings;
struct InputDialogState;

inline constexpr int kStackSize = 1000;

// The subroutine stack, shared by subroutine frames (one entry >= 0, the return position) and
// loop frames (variable, end, step, negated body position).
struct CallStack {
  std::array<int32_t, kStackSize> entries{};
  int depth = 0;
};

// The C library's linear congruential generator, which scripts' random sequences follow.
struct RandomGenerator {
  uint32_t state = 1;
  void seed(uint32_t s) { state = s; }
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

// Flags of the run loop and the define block.
struct RunState {
  bool defineMode = false;
  bool gameFlag = false;
  bool defineResetFlag = false;
  bool resetRequested = false;   // the menu's reset item
  bool titleRequested = false;   // a confirmed return to the title
  bool gameLoaded = false;
  bool screenOpen = false;
  bool textSubroutine = false;   // `textgosub`
  bool linePage = false;         // `linepage`
  bool subroutineEntered = false;  // a right-click subroutine interrupted a click wait
  int waitKind = 0;  // the last interruptible wait: 0 `@`, 1 `\\`, 2 a selection
};

// Switches of the define block: off at process start, never switched off again.
struct DefineSwitches {
  bool noLoadError = false;
  bool autoModeAllowed = false;
  bool noInitialPointer = false;
  bool errorSave = false;
  bool debugMode = false;  // `createdebugwindow`
};

// Engine options given by the shell (command line), not by the script.
struct EngineOptions {
  std::filesystem::path gameDir = ".";
  bool verbose = false;
  bool window = false;  // a real window (message boxes are seen), not headless
  // The run stops with status 3 after this many statements (0: no limit); headless only.
  uint64_t untilStatements = 0;
  MemoryLimits limits;
};

// The files the engine could not write for the game (noteGameFileWrite, persist/saves.h).
struct WriteFailures {
  std::set<std::string> failing;  // UTF-8 names, until written again
  bool shown = false;             // the message box of this run has been shown
};

struct Engine {
  Engine(platform::Platform& platform, EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  platform::Platform& platform;
  EngineOptions options;

  ScriptState script;
  Variables vars;
  Logs logs;
  LabelTable labels;
  CallStack stack;
  CommandTable commands;
  RunState run;
  DefineSwitches switches;
  RandomGenerator random;
  InputState input;
  ScreenSurfaces surfaces;
  Scene scene;
  EffectState effects;
  ImageSettings images;
  ResourceState resources;
  Traps traps;
  TextState text;
  WriteFailures writeFailures;
  uint64_t statementsRun = 0;  // for --until-statements
  // Settings that only their own subsystem's files read are held through pointers, so that a
  // change to one of them rebuilds those files and not every file that includes this header.
  std::unique_ptr<AudioSettings> audio;             // audio/audio_settings.h
  std::unique_ptr<AudioState> sound;                // audio/audio_state.h: the players
  std::unique_ptr<ButtonState> buttonState;         // interaction/button_state.h: the buttons
  std::unique_ptr<ChoiceState> choices;             // interaction/button_state.h: custom choices
  std::unique_ptr<ButtonSettings> buttons;          // interaction/interaction_settings.h
  std::unique_ptr<SelectionSettings> selection;     // interaction/interaction_settings.h
  std::unique_ptr<RightClickSettings> rightClick;   // interaction/interaction_settings.h
  std::unique_ptr<SaveSettings> saves;              // persist/persist_settings.h
  std::unique_ptr<GlobalDataSwitches> globalData;   // persist/persist_settings.h
  std::unique_ptr<MenuBarSettings> menuBar;         // shell/menu_settings.h
  std::unique_ptr<InputDialogState> inputDialog;    // interaction/input_dialog.h
  std::unique_ptr<SaveState> saveState;             // persist/save_state.h: the snapshot
  uint32_t timerBase = 0;  // the clock at the last `resettimer` (0 before the first)

  std::array<char, 256> wordBuffer{};  // readWord's result
  int referenceDepth = 0;              // the references the readers are inside (readers.cpp)

  int screenWidth = 640;
  int screenHeight = 480;
  bool reportingError = false;  // guards the error save against errors of its own
  bool debugFlag = false;    // debug.314 exists
  bool cdFadeOff = false;    // config.txt "cdfadeoff"
  std::string caption;       // Shift-JIS
  std::array<std::string, 2> versionLines;  // `versionstr`, Shift-JIS

  // Receives each assembled text line until the message window shows it (and, with
  // --verbose, the shell prints it).
  std::function<void(std::string_view)> textSink;
};

// Starts the engine: engine initialisation, then initialisation cycles and run cycles. Returns
// only by exception (ScriptError, or platform::RunStopped with the exit status).
void engineMain(Engine& e);

// Applies the text of config.txt (a line beginning "cdfadeoff" turns CD fading off).
void applyConfigText(Engine& e, std::string_view text);

// One initialisation cycle (settings reset, script load, labels, define block, ...).
void runInitialisationCycle(Engine& e);

// The start state of a new game: everything of a game in progress cleared, position at *start.
void enterStartState(Engine& e);

// The run loop, in game or define mode. Returns when the definereset flag is set (game mode) or
// when `game` ends the define block.
void runLoop(Engine& e, bool defineMode);

// The screen pictures in screenWidth x screenHeight, and the values derived from that size.
void createScreen(Engine& e);

}  // namespace tesmark
