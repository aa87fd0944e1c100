/*
 * Turns the text of an events file into a list of events ordered by time. Each line gets its own
 * LineReader, whose position only moves forward, so the time, the event name and the arguments
 * have to be taken in that order. The event's kind decides which arguments are read, and whatever
 * is left over is an error. The first mistake throws std::runtime_error with the file name and
 * line number, so a caller gets the whole list or none of it.
 */
#include "platform/headless/events_file.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "platform/file_write.h"

namespace tesmark::platform {
namespace {

using Kind = HeadlessEventKind;

constexpr struct {
  std::string_view name;
  Kind kind;
} kEventNames[] = {
    {"click", Kind::Click},     {"rclick", Kind::RClick}, {"press", Kind::Press},
    {"release", Kind::Release}, {"move", Kind::Move},     {"wheel", Kind::Wheel},
    {"char", Kind::Char},       {"keydown", Kind::KeyDown}, {"keyup", Kind::KeyUp},
    {"menu", Kind::Menu},       {"answer", Kind::Answer}, {"close", Kind::Close},
    {"shot", Kind::Shot},
};

constexpr struct {
  std::string_view name;
  Key key;
} kKeyNames[] = {
    {"ctrl", Key::Ctrl},   {"alt", Key::Alt},         {"shift", Key::Shift},
    {"esc", Key::Esc},     {"up", Key::Up},           {"down", Key::Down},
    {"left", Key::Left},   {"right", Key::Right},     {"pageup", Key::PageUp},
    {"pagedown", Key::PageDown}, {"enter", Key::Enter}, {"space", Key::Space},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Quotes a field of the file for an error message, cut short so that a huge field stays readable.
std::string quoted(std::string_view field) {
  constexpr size_t kLimit = 40;
  std::string out = "\"";
  out.append(field.substr(0, kLimit));
  if (field.size() > kLimit) out += "...";
  return out + "\"";
}

// Walks the fields of one line and reports what is wrong with it.
class LineReader {
 public:
  LineReader(std::string_view line, const std::string& fileName, int lineNumber)
      : line_(line), fileName_(fileName), lineNumber_(lineNumber) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(fileName_ + " line " + std::to_string(lineNumber_) + ": " + what);
  }

  // The next field, or empty at the end of the line or at a comment (unless `takeHash`).
  std::string_view field(bool takeHash = false) {
    skipBlanks();
    // The position stays on the `#`, so later calls return empty as well. In `100 close # done`
    // the fields are `100` and `close`, and expectEnd then finds nothing.
    if (!takeHash && atComment()) return {};
    const size_t start = pos_;
    while (pos_ < line_.size() && !isBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // The rest of the line up to a comment, without the blanks around it.
  std::string_view rest() {
    skipBlanks();
    const size_t start = pos_;
    // `end` sits just past the last non-blank seen, which keeps blanks inside the text and drops
    // trailing ones: `my text  # note` gives `my text`. In `a#b` the `#` follows no blank and
    // stays part of the text.
    size_t end = start;
    while (pos_ < line_.size() && !atComment()) {
      if (!isBlank(line_[pos_])) end = pos_ + 1;
      ++pos_;
    }
    return line_.substr(start, end - start);
  }

  void expectEnd(std::string_view eventName) {
    const std::string_view extra = field();
    if (!extra.empty()) fail("unexpected " + quoted(extra) + " after " + std::string(eventName));
  }

  int32_t integer(std::string_view what) {
    const std::string_view text = field();
    if (text.empty()) fail("missing " + std::string(what));
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end has to be checked too:
    // `12x` would otherwise pass as 12. A value beyond 32 bits sets `ec`, and `+5` is refused
    // because from_chars takes no plus sign.
    if (ec != std::errc() || end != text.data() + text.size()) {
      fail(std::string(what) + " " + quoted(text) + " is not a whole number in range");
    }
    return value;
  }

 private:
  void skipBlanks() {
    while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
  }
  // A `#` at the start of the line or right after a blank.
  bool atComment() const {
    return pos_ < line_.size() && line_[pos_] == '#' && (pos_ == 0 || isBlank(line_[pos_ - 1]));
  }

  // The view and the reference below point into the caller's data, so a reader must not outlive
  // the text or the file name it was made with.
  std::string_view line_;
  const std::string& fileName_;
  int lineNumber_;
  size_t pos_ = 0;
};

// The code point of `text` when it is exactly one well-formed UTF-8 character.
std::optional<int64_t> singleCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[0]);
  size_t length;
  uint32_t code;
  // The smallest code that needs this many bytes; anything below it is an overlong form. The bytes
  // C0 80 decode to 0, which is under 0x80, and are rejected.
  uint32_t minimum;
  if (lead < 0x80) {
    length = 1, code = lead, minimum = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Refuses both a cut-off character and a second one after it, and keeps the index in the loop
  // below within the text.
  if (text.size() != length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E3 81 82 starts as 0x3, becomes 0xC1 and ends as
    // 0x3042.
    code = (code << 6) | (next & 0x3F);
  }
  // Surrogates and codes above 0x10FFFF are not characters, even when their bytes are well-formed.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return code;
}

void readPointer(LineReader& reader, HeadlessEvent& event) {
  event.x = reader.integer("x");
  event.y = reader.integer("y");
}

HeadlessEvent parseLine(LineReader& reader, std::string_view timeField) {
  HeadlessEvent event;
  {
    const auto [end, ec] =
        std::from_chars(timeField.data(), timeField.data() + timeField.size(), event.atMs);
    // The whole field must be used up, so `10ms` is an error rather than 10.
    if (ec != std::errc() || end != timeField.data() + timeField.size()) {
      reader.fail("time " + quoted(timeField) +
                  " is not a number of milliseconds (0 to 4294967295)");
    }
  }
  const std::string_view name = reader.field();
  if (name.empty()) reader.fail("missing event after the time");
  const auto known = std::find_if(std::begin(kEventNames), std::end(kEventNames),
                                  [&](const auto& entry) { return entry.name == name; });
  if (known == std::end(kEventNames)) reader.fail("unknown event " + quoted(name));
  event.kind = known->kind;

  switch (event.kind) {
    case Kind::Click:
    case Kind::RClick:
    case Kind::Move:
      readPointer(reader, event);
      break;
    case Kind::Press:
    case Kind::Release: {
      const std::string_view button = reader.field();
      // A missing button arrives as an empty field and fails here as well.
      if (button != "left" && button != "right") {
        reader.fail(std::string(name) + " needs left or right, not " + quoted(button));
      }
      event.rightButton = button == "right";
      readPointer(reader, event);
      break;
    }
    case Kind::Wheel:
      event.value = reader.integer("number of notches");
      if (event.value == 0) reader.fail("wheel needs a non-zero number of notches");
      break;
    case Kind::Char: {
      // `#` is itself a character that can be typed, so here it must not start a comment. Space
      // needs a word of its own because blanks separate the fields.
      const std::string_view c = reader.field(/*takeHash=*/true);
      if (c == "space") {
        event.value = 0x20;
      } else if (c == "enter") {
        event.value = 0x0D;
      } else if (c == "esc") {
        event.value = 0x1B;
      } else if (auto code = singleCharacter(c)) {
        event.value = *code;
      } else {
        reader.fail("char needs one character or space, enter, esc, not " + quoted(c));
      }
      break;
    }
    case Kind::KeyDown:
    case Kind::KeyUp: {
      const std::string_view keyName = reader.field();
      const auto key = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                                    [&](const auto& entry) { return entry.name == keyName; });
      if (key == std::end(kKeyNames)) {
        reader.fail(std::string(name) + " needs a key name (ctrl, alt, shift, esc, up, down, "
                    "left, right, pageup, pagedown, enter, space), not " + quoted(keyName));
      }
      event.key = key->key;
      break;
    }
    case Kind::Menu:
      event.value = reader.integer("menu identifier");
      if (event.value < 0) reader.fail("menu identifier must not be negative");
      break;
    case Kind::Answer:
      // Takes the rest of the line rather than one field, so that an answer, like the file name of
      // a shot below, may contain blanks.
      event.text = reader.rest();
      if (event.text.empty()) reader.fail("answer needs yes, no, ok, cancel or a text");
      break;
    case Kind::Shot:
      event.text = reader.rest();
      if (event.text.empty()) reader.fail("shot needs a file name");
      break;
    case Kind::Close:
      break;
  }
  // Runs for every kind, so a surplus argument such as the 3 in `100 click 1 2 3` is reported
  // instead of ignored.
  reader.expectEnd(name);
  return event;
}

}  // namespace

std::vector<HeadlessEvent> parseEvents(std::string_view text, const std::string& fileName) {
  std::vector<HeadlessEvent> events;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // The text shrinks by one line per pass; a last line without a newline leaves it empty, which
    // ends the loop.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // Counted before blank and comment lines are skipped, so the numbers in messages match the
    // file.
    ++lineNumber;
    // A carriage return is not a blank to the reader and would otherwise stick to the last field,
    // turning `close` into an unknown event.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    LineReader reader(line, fileName, lineNumber);
    const std::string_view timeField = reader.field();
    if (timeField.empty()) continue;  // blank or comment
    HeadlessEvent event = parseLine(reader, timeField);
    event.line = lineNumber;
    events.push_back(std::move(event));
  }
  // The sort must be stable: events with equal times keep their order in the file. Lines timed
  // 200, 100, 100 come out as the second, the third and then the first.
  std::stable_sort(events.begin(), events.end(),
                   [](const HeadlessEvent& a, const HeadlessEvent& b) { return a.atMs < b.atMs; });
  return events;
}

std::vector<HeadlessEvent> readEventsFile(const std::string& path) {
  // Far more lines than any test or check delivers.
  constexpr size_t kEventsFileLimit = size_t{64} << 20;
  // No failure reason is asked for, so a missing file and one over the limit give the same
  // message.
  const std::optional<std::string> text = readFileWhole(path, kEventsFileLimit, nullptr, ReadSource::FileOrStream);
  if (!text) throw std::runtime_error("cannot read the events file " + path);
  return parseEvents(*text, path);
}

}  // namespace tesmark::platform
