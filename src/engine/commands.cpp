/*
 * Keeps command words in a hash table and runs the handler that a statement's word names. Entries
 * enter through add, which checks for duplicates and free room before insert places them; find
 * follows the same probe order from the same hash, so the two must change together. Dispatch looks
 * the word up, notes which save parts may change and calls the handler; other words are tried as
 * voices before a syntax error is reported. The first run of a statement also leaves its result in
 * the script's cache.
 */
#include "engine/commands.h"

#include "audio/sound.h"
#include "engine/engine.h"
#include "persist/save_state.h"
#include "engine/errors.h"
#include "engine/readers.h"

namespace tesmark {
void CommandTable::add(std::span<const CommandEntry> entries) {
  for (const CommandEntry& entry : entries) add(entry);
}

void CommandTable::add(std::span<const CommandEntry> entries, uint32_t savedParts) {
  for (CommandEntry entry : entries) {
    entry.savedParts = savedParts;
    add(entry);
  }
}

void CommandTable::add(const CommandEntry& entry) {
  if (find(entry.word)) throw DuplicateCommandWord(entry.word);
  // At most half the slots are filled, so a probe in insert or find always meets a free slot and
  // ends. With 512 slots the 257th entry gives 514 > 512 and doubles the table.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  insert(entry);
}

void CommandTable::insert(const CommandEntry& entry) {
  size_t mask = slots_.size() - 1;
  for (size_t i = wordHash(entry.word) & mask;; i = (i + 1) & mask) {
    if (slots_[i].word.empty()) {
      slots_[i] = entry;
      ++count_;
      return;
    }
  }
}

void CommandTable::grow() {
  std::vector<CommandEntry> old = std::move(slots_);
  slots_.assign(old.empty() ? 512 : old.size() * 2, CommandEntry{});
  count_ = 0;
  for (const CommandEntry& entry : old) {
    if (!entry.word.empty()) insert(entry);
  }
}

std::vector<CommandEntry> CommandTable::entries() const {
  std::vector<CommandEntry> out;
  for (const CommandEntry& slot : slots_) {
    if (!slot.word.empty()) out.push_back(slot);
  }
  return out;
}

const CommandEntry* CommandTable::find(std::string_view word) const { return find(word, wordHash(word)); }

const CommandEntry* CommandTable::find(std::string_view word, uint32_t hash) const {
  if (slots_.empty() || word.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const CommandEntry& slot = slots_[i];
    if (slot.word.empty()) return nullptr;
    if (slot.word == word) return &slot;
  }
}

namespace {

// `start` is where the statement's word began, or -1 when it is not to be cached.
void dispatchFrom(Engine& e, std::string_view word, uint32_t hash, int32_t start) {
  // A pending return to the title takes the place of this statement: its word is neither looked up
  // nor cached.
  if (e.run.titleRequested) {
    enterStartState(e);
    return;
  }
  const CommandEntry* entry = e.commands.find(word, hash);
  if (entry && (!entry->defineOnly || e.run.defineMode)) {
    if (start >= 0) {
      // Stored before the handler runs, while the position still lies just past the word; handlers
      // move it.
      e.script.cache.putCommand(start, {entry->handler, entry->defineOnly, e.script.position, entry->savedParts});
    }
    noteSavedParts(*e.saveState, entry->savedParts);
    entry->handler(e);
    return;
  }
  // Words that name no command: voices, tried only after every command name.
  noteSavedParts(*e.saveState, saved::kSound);
  if (word.size() >= 2 && word[0] == 'd' && word[1] == 'v') {
    playChannelVoice(e, word.substr(2));
    return;
  }
  if (!word.empty() && word[0] == 'v') {
    playVoice(e, word.substr(1));
    return;
  }
  reportError(e, "構文エラー", "不正な命令\"%s\"です。", word);
}

}  // namespace

void dispatch(Engine& e, std::string_view word, uint32_t hash) { dispatchFrom(e, word, hash, -1); }

void runUncachedCommandStatement(Engine& e) {
  const int32_t start = e.script.position;
  uint32_t hash;
  std::string_view word = readWord(e, hash);
  dispatchFrom(e, word, hash, start);
}

}  // namespace tesmark
