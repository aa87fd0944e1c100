// The command table and the dispatcher. Each subsystem gives the table its own entries (word,
// handler, define-only mark) through its descriptor (engine/subsystem.h).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark {

struct Engine;

using CommandHandler = void (*)(Engine&);

// One entry of the command table.
//
// `args` says how the command's arguments read, so that the script checker (tools/tesmlint)
// finds the labels and file names in them without running the script. One character per
// argument, arguments separated by commas:
//   j  a label the command jumps to: the statement after the command is not reached from here
//   g  a label the command calls as a subroutine, now
//   l  a label kept for later (a trap, the text or right-click subroutine)
//   p  a picture: an image tag that names a file (a `:s` text picture names none)
//   s  a sound file (`*n` is a CD track)
//   v  a video file
//   f  another file the engine reads
//   -  any other argument: a number, string, word, colour or variable
// A count before a character repeats it ("11-p" is eleven arguments, then a picture); `*` after
// the last character or group in parentheses repeats it while commas follow; a leading `~`
// lets the list go on over lines after a comma ("~(-j)*" is `select`: text, label, text, label
// ...); a trailing `.` says that control does not go on to the next statement (`end`). Two
// whole forms: "?" is the conditions of `if`, after which the rest of the line runs, and ">"
// is syntax of the command's own, to the end of the statement.
// Only labels and files written literally are checked. nullptr: not described; the checker
// then reads comma-separated arguments and counts the word among those it cannot check.
struct CommandEntry {
  std::string_view word;  // lower case
  CommandHandler handler;
  bool defineOnly = false;  // recognised only in the define block; after `game` an unknown word
  const char* args = nullptr;  // how the arguments read (above); before savedParts, which
                               // the table sets, so entries can give it after defineOnly
  // The parts of the save snapshot (persist/save_state.h) the command may change: every part,
  // unless its subsystem lists its table among the ones that mark their own changes.
  uint32_t savedParts = ~0u;
};

// A word that a second entry claims: the engine's own fault, refused when the table is built.
class DuplicateCommandWord : public std::logic_error {
 public:
  explicit DuplicateCommandWord(std::string_view word)
      : std::logic_error("the command word \"" + std::string(word) + "\" is registered twice") {}
};

// An open-addressing hash table of command words: one probe sequence per statement.
class CommandTable {
 public:
  // Adds the entries; a word that is already in the table is refused (DuplicateCommandWord), so
  // two subsystems can never silently claim the same word.
  void add(std::span<const CommandEntry> entries);
  // The same, each entry marked as changing only `savedParts` of the save snapshot.
  void add(std::span<const CommandEntry> entries, uint32_t savedParts);
  void add(const CommandEntry& entry);
  const CommandEntry* find(std::string_view word) const;
  const CommandEntry* find(std::string_view word, uint32_t hash) const;
  size_t size() const { return count_; }
  // Every entry, in no particular order.
  std::vector<CommandEntry> entries() const;

 private:
  void grow();
  void insert(const CommandEntry& entry);
  std::vector<CommandEntry> slots_;  // an empty word marks a free slot
  size_t count_ = 0;
};

// Runs one command word (already read and lower-cased; `hash` is its wordHash).
void dispatch(Engine& e, std::string_view word, uint32_t hash);

// Runs the command word statement at the script position the first time: the word is read and
// looked up, and what was found is kept in the statement cache, which the run loop then uses.
void runUncachedCommandStatement(Engine& e);

}  // namespace tesmark
