// The image tag parser on arbitrary bytes: what it accepts describes at least one cell, a list
// of waits has one wait per cell, and every view it returns lies inside the tag.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "graphics/image_tags.h"

using namespace tesmark;

namespace {

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view tag =
      std::string_view(reinterpret_cast<const char*>(data), size).substr(0, kMaxImageTag);
  const ImageTag t = parseImageTag(tag);
  if (!inside(t.file, tag) || !inside(t.mask, tag) || !inside(t.text, tag)) __builtin_trap();
  if (t.error == TagError::None) {
    if (t.cellCount < 1) __builtin_trap();
    if (t.cellWait == kCellWaitList && t.cellWaits.size() != static_cast<size_t>(t.cellCount))
      __builtin_trap();
    if (t.textPicture && (t.textColours.empty() || t.textColours.size() > kMaxTextPictureColours ||
                          t.cellCount != static_cast<int32_t>(t.textColours.size()))) {
      __builtin_trap();
    }
  }
  if (rewriteToJpeg(tag).size() != tag.size()) __builtin_trap();
  return 0;
}
