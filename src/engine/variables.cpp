/*
 * Keeps variable limits, clears variables and aliases, and logs names. Storing a number or a limit
 * clamps nothing by itself; values move into range when applyLimits next runs. Each name log holds
 * its normalised names twice, as a list in order of arrival and as a set for lookup, and both must
 * change together.
 */
#include "engine/variables.h"

#include <algorithm>

namespace tesmark {

void Variables::resetLimits() {
  lowerLimit.fill(-1);
  upperLimit.fill(-1);
  limited.clear();
}

void Variables::setLimits(int n, int32_t low, int32_t high) {
  lowerLimit[n] = low;
  upperLimit[n] = high;
  auto it = std::find(limited.begin(), limited.end(), n);
  // An upper limit of -1 means unlimited, so a lower limit given with it is stored but not
  // enforced. The search above keeps a variable from being listed twice.
  if (high != -1 && it == limited.end()) {
    limited.insert(std::upper_bound(limited.begin(), limited.end(), n), n);
  } else if (high == -1 && it != limited.end()) {
    limited.erase(it);
  }
}

void Variables::clampLimited() {
  for (int n : limited) {
    if (num[n] > upperLimit[n]) num[n] = upperLimit[n];
    // Tested last, so the lower limit wins when the two cross: with limits 10 and 5, a 7 becomes
    // 5, then 10.
    if (num[n] < lowerLimit[n]) num[n] = lowerLimit[n];
  }
}

void Variables::clearRange(int from, int to) {
  for (int i = from; i < to; ++i) {
    num[i] = 0;
    str[i].clear();
  }
}

// The pointer leads into the vector, so adding or removing arrays can invalidate it.
ArrayRecord* Variables::findArray(int32_t number) {
  for (auto& a : arrays) {
    if (a.number == number) return &a;
  }
  return nullptr;
}

void Variables::clearAliases() {
  numAliases.clear();
  numAliasIndex.clear();
  strAliases.clear();
  strAliasIndex.clear();
}

std::string NameLog::normalise(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return s;
}

bool NameLog::contains(std::string_view name) const { return index.count(normalise(name)) != 0; }

bool NameLog::add(std::string_view name) {
  std::string key = normalise(name);
  // Tested before the size, so a name already logged still gives true when the log is full.
  if (index.count(key)) return true;
  if (entries.size() >= static_cast<size_t>(kMaxLogEntries)) return false;
  entries.push_back(key);
  index.insert(std::move(key));
  return true;
}

void NameLog::clear() {
  entries.clear();
  index.clear();
}

}  // namespace tesmark
