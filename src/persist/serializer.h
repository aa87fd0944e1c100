// One routine reads and writes: a Serializer either appends fields to a byte buffer or takes
// them from one, so each part of a file layout is written once and serves both directions.
//
// The engine's files store numbers as signed 32-bit little-endian integers and strings as
// Shift-JIS bytes with a terminating zero byte. Reading never leaves the input: a number past
// the end reads as 0, a string ends at a zero byte or at the end, and `shortInput()` tells that
// the input ran out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark {

class Serializer {
 public:
  static Serializer writingTo(std::vector<uint8_t>& out) { return Serializer(&out, {}); }
  static Serializer readingFrom(std::span<const uint8_t> in) { return Serializer(nullptr, in); }
  static Serializer readingFrom(std::string_view in) {
    return readingFrom(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(in.data()), in.size()));
  }

  bool loading() const { return out_ == nullptr; }
  // Reading ran past the end of the input at least once.
  bool shortInput() const { return short_; }
  // Reading: the bytes not read yet.
  size_t remaining() const { return in_.size() - at_; }
  bool atEnd() const { return at_ >= in_.size(); }

  void sync(int32_t& v) {
    if (!loading()) {
      const uint32_t u = static_cast<uint32_t>(v);
      const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                            static_cast<uint8_t>(u >> 24)};
      out_->insert(out_->end(), b, b + 4);
      return;
    }
    if (remaining() < 4) {
      v = 0;
      at_ = in_.size();
      short_ = true;
      return;
    }
    const uint8_t* p = in_.data() + at_;
    v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
    at_ += 4;
  }
  // A flag stored as a number: any non-zero number reads as true.
  void sync(bool& flag) {
    int32_t v = flag ? 1 : 0;
    sync(v);
    flag = v != 0;
  }
  void sync(int32_t* values, size_t n) {
    for (size_t i = 0; i < n; ++i) sync(values[i]);
  }
  // Reading keeps at most `limit` bytes of a longer string (the rest is skipped); writing stores
  // the string up to its first zero byte.
  void sync(std::string& s, size_t limit) {
    if (!loading()) {
      const size_t n = std::min(s.find('\0'), s.size());
      out_->insert(out_->end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
      out_->push_back(0);
      return;
    }
    const uint8_t* start = in_.data() + at_;
    size_t n = 0;
    while (at_ + n < in_.size() && start[n] != 0) ++n;
    s.assign(reinterpret_cast<const char*>(start), std::min(n, limit));
    at_ += n;
    if (at_ < in_.size()) {
      ++at_;  // the zero byte
    } else {
      short_ = true;
    }
  }

 private:
  Serializer(std::vector<uint8_t>* out, std::span<const uint8_t> in) : out_(out), in_(in) {}

  std::vector<uint8_t>* out_;
  std::span<const uint8_t> in_;
  size_t at_ = 0;
  bool short_ = false;
};

}  // namespace tesmark
