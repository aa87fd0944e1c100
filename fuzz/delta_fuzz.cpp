// The bitmap delta decoder on arbitrary streams, in its memory and stream forms; a picture it
// decodes, encoded again, must decode to the same picture.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>

#include "resources/archive_writer.h"
#include "resources/bitmap_delta.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The picture's size comes from the input; large ones only make each run slow.
  if (size >= 4 && uint32_t((data[0] << 8) | data[1]) * uint32_t((data[2] << 8) | data[3]) > 4096) return 0;
  if (size < 4) return 0;  // the missing header bits read as 1: 65535 high or wide
  const std::span<const uint8_t> in(data, size);
  const std::optional<Picture24> picture = decodeBitmapDelta(in);

  std::istringstream stream(std::string(in.begin(), in.end()));
  if (decodeBitmapDelta(stream) != picture) std::abort();

  if (picture) {
    if (picture->pixels.size() != static_cast<size_t>(picture->stride) * picture->height) std::abort();
    if (decodeBitmapDelta(encodeBitmapDelta(*picture)) != picture) std::abort();
  }
  return 0;
}
