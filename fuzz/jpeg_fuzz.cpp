// The JPEG decoder on arbitrary bytes: a picture it accepts has the engine's 24-bit layout.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/jpeg.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DibPicture picture;
  bool ok;
  try {
    ok = decodeJpeg(std::span<const uint8_t>(data, size), picture);
  } catch (const LimitExceeded&) {
    // Refused before allocating: the picture limit's clear error.
    if (!picture.empty()) __builtin_trap();
    return 0;
  }
  if (ok != !picture.empty()) __builtin_trap();
  if (ok && (picture.bitCount() != 24 ||
             picture.bits.size() != static_cast<size_t>(picture.stride) * picture.height)) {
    __builtin_trap();
  }
  return 0;
}
