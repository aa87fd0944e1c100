// The LZSS decoder on arbitrary streams: the memory form, the file form and a memory form cut
// short must agree; and the encoder's output of the same bytes must decode back to them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "resources/archive_writer.h"
#include "resources/lzss.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  const std::vector<uint8_t> whole = lzssDecodeToVector(in, UINT64_MAX);
  if (whole.size() > lzssMaxOutput(size)) std::abort();

  std::istringstream stream(std::string(in.begin(), in.end()));
  std::ostringstream out;
  if (lzssDecodeStream(stream, size, out) != whole.size() ||
      out.str() != std::string(whole.begin(), whole.end())) {
    std::abort();
  }

  const size_t limit = size > 0 ? data[0] * 3u : 0;
  std::vector<uint8_t> part(limit);
  const size_t n = lzssDecode(in, part);
  if (n != std::min(limit, whole.size()) || !std::equal(part.begin(), part.begin() + n, whole.begin())) {
    std::abort();
  }

  if (lzssDecodeToVector(lzssEncode(in), UINT64_MAX) != std::vector<uint8_t>(in.begin(), in.end())) {
    std::abort();
  }
  return 0;
}
