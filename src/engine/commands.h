// The command table and the dispatcher. Each subsystem that owns commands gives the table its
// own list of (word, handler, define-only mark); adding a command touches that one file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tesmark {

struct Engine;

using CommandHandler = void (*)(Engine&);

struct CommandSpec {
  std::string_view word;  // lower case
  CommandHandler handler;
  bool defineOnly = false;
};

// An open-addressing hash table of command words: one probe sequence per statement.
class CommandTable {
 public:
  void add(std::span<const CommandSpec> specs);
  void add(const CommandSpec& spec);
  const CommandSpec* find(std::string_view word) const;
  const CommandSpec* find(std::string_view word, uint32_t hash) const;
  size_t size() const { return count_; }

 private:
  void grow();
  std::vector<CommandSpec> slots_;  // an empty word marks a free slot
  size_t count_ = 0;
};

// Registers every subsystem's commands (called once per engine).
void registerAllCommands(CommandTable& table);

// Runs one command word (already read and lower-cased; `hash` is its wordHash).
void dispatch(Engine& e, std::string_view word, uint32_t hash);

// Each subsystem's list. Defined beside the commands' code.
std::span<const CommandSpec> controlFlowCommands();
std::span<const CommandSpec> variableCommands();
std::span<const CommandSpec> utilityCommands();
std::span<const CommandSpec> defineSettingCommands();
std::span<const CommandSpec> debugCommands();
std::span<const CommandSpec> waitCommands();
std::span<const CommandSpec> trapCommands();
std::span<const CommandSpec> sceneCommands();
std::span<const CommandSpec> effectCommands();
std::span<const CommandSpec> filterCommands();       // graphics/filters.cpp
std::span<const CommandSpec> screenDrawCommands();   // graphics/screen_draw.cpp
std::span<const CommandSpec> pictureToolCommands();  // graphics/picture_tools.cpp
std::span<const CommandSpec> textCommands();
std::span<const CommandSpec> clickWaitCommands();
std::span<const CommandSpec> lookbackCommands();
std::span<const CommandSpec> imageCommands();     // graphics/image_loader.cpp
std::span<const CommandSpec> resourceCommands();  // resources/resolve.cpp

}  // namespace tesmark
