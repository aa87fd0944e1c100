// The one Shift-JIS (code page 932) character test that every walker of script, name and
// message bytes shares: a lead byte starts a double-byte character whose second byte may be
// anything, even '\\' or '"'.
#pragma once

#include <cstdint>

namespace tesmark {

inline bool isLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace tesmark
