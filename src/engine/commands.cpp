#include "engine/commands.h"

#include <functional>

#include "audio/sound.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"

namespace tesmark {
void CommandTable::add(std::span<const CommandSpec> specs) {
  for (const CommandSpec& spec : specs) add(spec);
}

void CommandTable::add(std::span<const CommandSpec> specs, uint32_t savedParts) {
  for (CommandSpec spec : specs) {
    spec.savedParts = savedParts;
    add(spec);
  }
}

void CommandTable::add(const CommandSpec& spec) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  for (size_t i = wordHash(spec.word) & mask;; i = (i + 1) & mask) {
    CommandSpec& slot = slots_[i];
    if (slot.word.empty() || slot.word == spec.word) {
      if (slot.word.empty()) ++count_;
      slot = spec;  // a later registration replaces an earlier one
      return;
    }
  }
}

void CommandTable::grow() {
  std::vector<CommandSpec> old = std::move(slots_);
  slots_.assign(old.empty() ? 512 : old.size() * 2, CommandSpec{});
  count_ = 0;
  for (const CommandSpec& spec : old) {
    if (!spec.word.empty()) add(spec);
  }
}

const CommandSpec* CommandTable::find(std::string_view word) const { return find(word, wordHash(word)); }

const CommandSpec* CommandTable::find(std::string_view word, uint32_t hash) const {
  if (slots_.empty() || word.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const CommandSpec& slot = slots_[i];
    if (slot.word.empty()) return nullptr;
    if (slot.word == word) return &slot;
  }
}

void dispatch(Engine& e, std::string_view word, uint32_t hash) {
  if (e.run.titleRequested) {
    enterStartState(e);
    return;
  }
  const CommandSpec* spec = e.commands.find(word, hash);
  if (spec && (!spec->defineOnly || e.run.defineMode)) {
    noteSavedParts(e.save, spec->savedParts);
    spec->handler(e);
    return;
  }
  // Words that name no command: voices, tried only after every command name.
  noteSavedParts(e.save, saved::kSound);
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

}  // namespace tesmark
