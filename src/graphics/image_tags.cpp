#include "graphics/image_tags.h"

#include <algorithm>

#include <limits>

namespace tesmark {
namespace {

bool isConversionSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The six hex digits at `pos` as 0xRRGGBB; none when the tag ends first or a digit is bad.
std::optional<uint32_t> hexColour(std::string_view tag, size_t pos) {
  if (tag.size() < pos + 6) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = pos; i < pos + 6; ++i) {
    const int d = hexDigit(tag[i]);
    if (d < 0) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}

// Moves `pos` to the character after the next `,`; false when the tag ends first.
bool skipPastComma(std::string_view tag, size_t& pos) {
  const size_t comma = tag.find(',', pos);
  if (comma == std::string_view::npos) return false;
  pos = comma + 1;
  return true;
}

// The cell part after a `/`: count, then one wait or a bracketed list of waits, then the loop
// mode. `pos` is left after the loop mode's number.
bool parseCells(std::string_view tag, size_t& pos, ImageTag& t) {
  t.cellCount = readTagNumber(tag, pos);
  // No cell at all would leave nothing to divide the picture into.
  if (t.cellCount < 1 || !skipPastComma(tag, pos)) return false;
  if (pos < tag.size() && tag[pos] == '<') {
    ++pos;
    t.cellWait = kCellWaitList;
    t.cellWaits.clear();
    // Every number takes at least its separator, so the tag's length bounds the list.
    for (int32_t i = 0; i < t.cellCount; ++i) {
      if (pos >= tag.size()) return false;
      t.cellWaits.push_back(readTagNumber(tag, pos));
      if (pos >= tag.size()) return false;
      if (i == t.cellCount - 1 && tag[pos] != '>') return false;
      ++pos;
    }
  } else {
    t.cellWait = readTagNumber(tag, pos);
    // A written wait of -1 would read as the per-cell list's marker; a negative wait advances
    // at once, as 0 does.
    if (t.cellWait == kCellWaitList) t.cellWait = 0;
  }
  if (!skipPastComma(tag, pos)) return false;
  t.loopMode = readTagNumber(tag, pos);
  if (t.loopMode == 3) t.cellWait = kCellWaitNever;
  return true;
}

void parseTextPicture(std::string_view tag, size_t pos, ImageTag& t) {
  t.textPicture = true;
  t.transparency = Transparency::Alpha;
  while (t.textColours.size() < kMaxTextPictureColours && pos < tag.size() && tag[pos] == '#') {
    const std::optional<uint32_t> colour = hexColour(tag, pos + 1);
    if (!colour) {
      t.error = TagError::Colour;
      return;
    }
    t.textColours.push_back(*colour);
    pos += 7;
  }
  if (t.textColours.empty()) {
    t.error = TagError::TextColour;
    return;
  }
  t.cellCount = static_cast<int32_t>(t.textColours.size());
  t.cellWait = kCellWaitNever;
  t.loopMode = 3;
  t.text = tag.substr(pos);
  if (!t.text.empty() && t.text[0] == '$') {
    size_t p = 1;
    t.textVariable = readTagNumber(t.text, p);
  }
}

}  // namespace

int32_t readTagNumber(std::string_view text, size_t& pos) {
  while (pos < text.size() && isConversionSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int64_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

TagErrorReport tagErrorReport(TagError error) {
  switch (error) {
    case TagError::None: return {};
    case TagError::Syntax: return {"タグエラー", "タグの指定がおかしいです。"};
    case TagError::TextColour: return {"エラー", "画像タグ:sの次は色指定#rrggbbです。"};
    case TagError::Colour:
      return {"構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"};
  }
  return {};
}

ImageTag parseImageTag(std::string_view tag) {
  ImageTag t;
  if (tag.empty() || tag[0] != ':') {
    t.file = tag;
    return t;
  }
  size_t pos = 1;
  while (pos < tag.size() && (tag[pos] == ' ' || tag[pos] == '\t')) ++pos;
  if (pos < tag.size()) {
    switch (tag[pos]) {
      case 'l': t.transparency = Transparency::LeftUp; ++pos; break;
      case 'r': t.transparency = Transparency::RightUp; ++pos; break;
      case 'c': t.transparency = Transparency::Copy; ++pos; break;
      case 'a': t.transparency = Transparency::Alpha; ++pos; break;
      case '#':
        t.transparency = Transparency::Keyed;
        t.keyColour = hexColour(tag, pos + 1);
        if (!t.keyColour) {
          t.error = TagError::Colour;
          return t;
        }
        pos += 7;
        break;
      case '!':
        t.transparency = Transparency::Keyed;
        ++pos;
        t.keyIndex = readTagNumber(tag, pos);
        break;
      case 'm': {
        t.transparency = Transparency::Copy;
        t.hasMask = true;
        const size_t start = ++pos;
        while (pos < tag.size() && tag[pos] != '/' && tag[pos] != ';') ++pos;
        t.mask = tag.substr(start, pos - start);
        break;
      }
      case 's': parseTextPicture(tag, pos + 1, t); return t;
      default: break;  // not a letter of the prefix: the default stays, the scan starts here
    }
  }
  for (;;) {
    if (pos >= tag.size()) {
      t.error = TagError::Syntax;
      return t;
    }
    if (tag[pos] == ';') break;
    if (tag[pos++] != '/') continue;
    if (!parseCells(tag, pos, t)) {
      t.error = TagError::Syntax;
      return t;
    }
  }
  t.file = tag.substr(pos + 1);
  return t;
}

std::string rewriteToJpeg(std::string_view tag) {
  std::string out(tag);
  const size_t dot = out.rfind('.');
  if (dot == std::string::npos) return out;
  size_t i = dot + 1;
  if (i < out.size() && out[i] == 'b') out[i++] = 'j';
  if (i < out.size() && out[i] == 'm') out[i++] = 'p';
  if (i < out.size() && out[i] == 'p') out[i] = 'g';
  return out;
}

}  // namespace tesmark
