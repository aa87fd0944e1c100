// Shift-JIS (code page 932) <-> UTF-8 at the edges of the engine, through iconv's CP932 table.
// iconv refuses the single bytes 0x80 and 0xA0, which Windows maps to U+0080 and U+00A0; those
// and any byte iconv cannot convert are handled here one character at a time.
#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "platform/platform.h"
#include "platform/shift_jis.h"

namespace tesmark::platform {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [in, in+len) as iconv accepts; returns the bytes consumed.
  size_t convert(const char* in, size_t len, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t left = len;
    char buffer[1024];
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, dst - buffer);
      if (r == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return len - left;
  }

 private:
  iconv_t cd_;
};

std::mutex codecMutex;

void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string sjisToUtf8(std::string_view sjis) {
  std::lock_guard lock(codecMutex);
  static Converter conv("UTF-8", "CP932");
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  size_t pos = 0;
  while (pos < sjis.size()) {
    pos += conv.ok() ? conv.convert(sjis.data() + pos, sjis.size() - pos, out) : 0;
    if (pos >= sjis.size()) break;
    unsigned char c = static_cast<unsigned char>(sjis[pos]);
    if (c == 0x80 || c == 0xA0) {
      appendUtf8(out, c);
      ++pos;
    } else {
      appendUtf8(out, 0xFFFD);
      pos += (isLeadByte(c) && pos + 1 < sjis.size()) ? 2 : 1;
    }
  }
  return out;
}

std::string utf8ToSjis(std::string_view utf8) {
  std::lock_guard lock(codecMutex);
  static Converter conv("CP932", "UTF-8");
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    pos += conv.ok() ? conv.convert(utf8.data() + pos, utf8.size() - pos, out) : 0;
    if (pos >= utf8.size()) break;
    // Skip one UTF-8 character that has no Shift-JIS form.
    out += '?';
    ++pos;
    while (pos < utf8.size() && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) ++pos;
  }
  return out;
}

}  // namespace tesmark::platform
