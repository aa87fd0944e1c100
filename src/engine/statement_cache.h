// What the run loop and the jumps found at positions of the script, kept beside it. The script
// text does not change until it is loaded again (which empties the cache), so a statement's
// command word is read, hashed and looked up once, and a literal label once.
#pragma once

#include <cstdint>
#include <vector>

namespace tesmark {

struct Engine;

// A command word statement: the handler its word names and where its arguments begin.
struct CachedCommand {
  void (*handler)(Engine&) = nullptr;
  bool defineOnly = false;
  int32_t arguments = 0;
  uint32_t savedParts = ~0u;  // CommandEntry::savedParts
};

// A literal label (`*name`) read at a position: its index in the label table and the position
// after it and the blanks that follow.
struct CachedLabel {
  int32_t label = 0;
  int32_t after = 0;
};

class StatementCache {
 public:
  const CachedCommand* command(int32_t position) const { return commands_.find(position); }
  void putCommand(int32_t position, const CachedCommand& c) { commands_.put(position, c); }
  const CachedLabel* label(int32_t position) const { return labels_.find(position); }
  void putLabel(int32_t position, const CachedLabel& l) { labels_.put(position, l); }
  void clear() {
    commands_.clear();
    labels_.clear();
  }

 private:
  // Open addressing on the position; grows at half full.
  template <typename T>
  class PositionMap {
   public:
    const T* find(int32_t key) const {
      if (slots_.empty()) return nullptr;
      for (size_t i = slot(key);; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (s.key == key) return &s.value;
        if (s.key < 0) return nullptr;
      }
    }
    void put(int32_t key, const T& value) {
      if ((count_ + 1) * 2 > slots_.size()) grow();
      for (size_t i = slot(key);; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (s.key == key) {
          s.value = value;
          return;
        }
        if (s.key < 0) {
          s = {key, value};
          ++count_;
          return;
        }
      }
    }
    void clear() {
      slots_.clear();
      count_ = 0;
      mask_ = 0;
    }

   private:
    struct Slot {
      int32_t key = -1;  // -1: free
      T value{};
    };
    size_t slot(int32_t key) const { return (static_cast<uint32_t>(key) * 0x9E3779B1u >> 8) & mask_; }
    void grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
      mask_ = slots_.size() - 1;
      count_ = 0;
      for (const Slot& s : old) {
        if (s.key >= 0) put(s.key, s.value);
      }
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
  };

  PositionMap<CachedCommand> commands_;
  PositionMap<CachedLabel> labels_;
};

}  // namespace tesmark
