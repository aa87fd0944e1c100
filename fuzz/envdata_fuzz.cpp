// Feeds arbitrary bytes to the envdata reader: its eleven fields, names bounded.
#include <cstdint>
#include <string_view>

#include "persist/global_data.h"
#include "persist/serializer.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Environment env;
  env.dropCdDrive = size > 0 && (data[0] & 1);
  Serializer in = Serializer::readingFrom(std::string_view(reinterpret_cast<const char*>(data), size));
  syncEnvironment(in, env);
  if (env.font.size() > 255 || env.cdDrive.size() > 255) __builtin_trap();
  return 0;
}
