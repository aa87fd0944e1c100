// Numeric and string variables, arrays, aliases, variable limits and the file and label logs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tesmark {

inline constexpr int kVariables = 4096;
inline constexpr int kLocalVariables = 200;
inline constexpr int kMaxArrays = 4096;
inline constexpr int kMaxDimensions = 20;
inline constexpr int kMaxAliases = 4096;
inline constexpr int kMaxLogEntries = 4000;

struct ArrayRecord {
  std::vector<int32_t> data;
  int64_t total = 0;
  int dimensions = 0;
  int32_t number = 0;
  std::array<int32_t, kMaxDimensions> max{};
};

// Transparent hashing so lookups by string_view allocate nothing.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

struct Variables {
  std::array<int32_t, kVariables> num{};
  std::array<std::string, kVariables> str{};
  std::array<int32_t, kVariables> lowerLimit{};
  std::array<int32_t, kVariables> upperLimit{};
  std::vector<int> limited;  // variables whose upperLimit is not -1, so applyLimits is cheap

  std::vector<ArrayRecord> arrays;

  std::vector<std::pair<std::string, int32_t>> numAliases;
  StringMap<int32_t> numAliasIndex;
  std::vector<std::pair<std::string, std::string>> strAliases;
  StringMap<size_t> strAliasIndex;

  void resetLimits();
  void setLimits(int n, int32_t low, int32_t high);
  void applyLimits() {
    if (!limited.empty()) clampLimited();
  }
  void clearRange(int from, int to);  // numbers and strings in [from, to)
  ArrayRecord* findArray(int32_t number);
  void clearAliases();

 private:
  void clampLimited();
};

// A log of names (loaded files or passed labels), compared after upper-casing and turning
// every '/' into '\'. At most kMaxLogEntries names; further names are not recorded.
struct NameLog {
  std::vector<std::string> entries;
  std::unordered_set<std::string, StringHash, std::equal_to<>> index;

  static std::string normalise(std::string_view name);
  bool contains(std::string_view name) const;
  // Adds the name unless present or full; true when it is (now) in the log.
  bool add(std::string_view name);
  void clear();
};

struct Logs {
  NameLog files;
  NameLog labels;
  bool fileLogOn = false;   // `filelog`
  bool labelLogOn = false;  // `labellog`: kept on disk
};

}  // namespace tesmark
