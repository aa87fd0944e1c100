// Feeds arbitrary bytes to the reader of the file and label logs. The log it gives, written and
// read back, holds no name it did not hold.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/variables.h"
#include "persist/global_data.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NameLog log;
  readLogText(log, std::string_view(reinterpret_cast<const char*>(data), size));
  if (log.entries.size() > static_cast<size_t>(kMaxLogEntries)) __builtin_trap();
  NameLog again;
  readLogText(again, logFileText(log));
  // Names the scrambling cannot carry are left out of the file, so only fewer come back.
  if (again.entries.size() > log.entries.size()) __builtin_trap();
  for (const std::string& name : again.entries) {
    if (!log.contains(name)) __builtin_trap();
  }
  return 0;
}
