// Feeds arbitrary bytes to the gloval.sav reader: 3896 records of a number and a string, read
// as far as the file goes.
#include <cstdint>
#include <string_view>

#include "engine/variables.h"
#include "persist/global_data.h"
#include "persist/serializer.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Variables vars;
  Serializer in = Serializer::readingFrom(std::string_view(reinterpret_cast<const char*>(data), size));
  syncGlobalVariables(in, vars);
  if (!in.shortInput() && in.remaining() > size) __builtin_trap();
  return 0;
}
