// The BMP memory reader on arbitrary bytes; what it accepts must re-encode to the same picture
// and compose and copy onto a small surface in every transparency mode without leaving its
// buffers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/bmp.h"
#include "graphics/surface.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DibPicture picture;
  BmpStatus status;
  try {
    status = readBmpMemory(picture, std::span<const uint8_t>(data, size));
  } catch (const LimitExceeded&) {
    // Refused before allocating: the picture limit's clear error.
    if (!picture.empty()) __builtin_trap();
    return 0;
  }
  if (status != BmpStatus::Ok) {
    if (!picture.empty()) __builtin_trap();
    return 0;
  }
  if (picture.bits.size() != static_cast<size_t>(picture.stride) * picture.height ||
      picture.colors.size() != static_cast<size_t>(picture.colorCount) * 4) {
    __builtin_trap();
  }

  DibPicture again;
  if (readBmpMemory(again, encodeBmpFile(picture)) != BmpStatus::Ok ||
      again.bits != picture.bits || again.colors != picture.colors) {
    __builtin_trap();
  }

  // Placement and cells from the bytes of the file itself.
  auto byte = [&](size_t i) { return i < size ? data[i] : uint8_t{0}; };
  Surface source;
  source.picture = std::move(picture);
  source.cellCount = 1 + byte(6) % 4;
  source.cell = byte(7) % source.cellCount;
  source.keyBlue = byte(54), source.keyGreen = byte(55), source.keyRed = byte(56);
  source.keyIndex = byte(57);
  const int x = static_cast<int8_t>(byte(8)), y = static_cast<int8_t>(byte(9));
  Surface destination;
  destination.createPicture(64, 48, 24);
  for (int mode = 0; mode <= 4; ++mode) {
    source.transparency = static_cast<Transparency>(mode);
    for (int alpha : {kNoAlpha, 100}) {
      source.alpha = alpha;
      source.drawOnto(destination, std::nullopt, x, y, ScreenSize{640, 480});
      source.drawOnto(destination, InclusiveRect{x, y, x + 20, y + 10}, x - 5, y - 5,
                      ScreenSize{50, 40});
    }
  }
  destination.copyFrom(x, y, 64, 48, source, -x, y);
  return 0;
}
