/*
 * Escapes the quote, the backslash and control bytes below 0x20, and copies all other bytes
 * through unchanged.
 */
#include "platform/json_text.h"

#include <cstdio>

namespace tesmark::platform {

void appendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  // Read as signed, UTF-8 bytes from 0x80 up would be negative and fall into the c < 0x20 branch.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace tesmark::platform
