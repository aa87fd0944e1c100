// A subsystem as the engine's start-up, start state and exit see it. Each subsystem folder
// defines one descriptor beside its code; engine/subsystems.cpp lists them once. Adding a
// feature touches its own folder and, for a new subsystem, that one list.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/commands.h"

namespace tesmark {

struct Engine;

struct Subsystem {
  std::string_view name;
  std::vector<std::span<const CommandEntry>> commands;  // its command tables, one per file
  void (*resetCycle)(Engine&) = nullptr;  // settings that each initialisation cycle resets
  void (*resetGame)(Engine&) = nullptr;   // its part of the start state of a new game
  void (*atExit)(Engine&) = nullptr;      // what it writes when the program ends
  // Command tables whose commands mark their own changes to the save snapshot (the variables
  // and the stack, persist/save_state.h); a command of the other tables may change any part.
  std::vector<std::span<const CommandEntry>> selfMarkingCommands = {};
};

// The descriptors in the order their resets and exit steps run (the message window before
// the scene, whose reset clears and shows the screen).
std::span<const Subsystem* const> subsystems();

// Fills the table with every subsystem's commands; a word registered twice is refused.
void registerAllCommands(CommandTable& table);
void resetSubsystemCycleSettings(Engine& e);
void resetSubsystemGameState(Engine& e);
void writeSubsystemsAtExit(Engine& e);

}  // namespace tesmark
