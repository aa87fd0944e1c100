/*
 * Checks the text format of headless events files. parseEvents turns the text, plus a display name
 * used in errors, into HeadlessEvent records ordered by time, and readEventsFile does the same job
 * from a path. Accepted lines are compared field by field; rejected ones have to throw a
 * std::runtime_error that points at the faulty line. The cases sit in tables and every row is
 * parsed by a call of its own, so no row depends on another.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/headless/events_file.h"

namespace tesmark::platform {
namespace {

using Kind = HeadlessEventKind;

// One accepted line and the fields it must give. The trailing fields have defaults so that a row
// spells out only what its event sets; Ctrl in key is a filler for rows without a key.
struct GoodLine {
  std::string line;
  uint32_t atMs;
  Kind kind;
  int32_t x = 0, y = 0;
  int64_t value = 0;
  std::string text = "";
  bool rightButton = false;
  Key key = Key::Ctrl;
};

// A # opens a comment only at the start of a field: "a#b" stays whole, while "Taro Yamada   # ..."
// loses the comment and the spaces before it. After char, the first # is the character itself.
// Characters arrive as UTF-8 and are stored as code points: C3 A9 gives 0xE9. The last row holds
// the largest time a uint32_t can carry.
TEST(EventsFile, ParsesEveryEvent) {
  const GoodLine cases[] = {
      {"0 click 10 20", 0, Kind::Click, 10, 20},
      {"5 rclick -3 7", 5, Kind::RClick, -3, 7},
      {"100 press right 1 2", 100, Kind::Press, 1, 2, 0, "", true},
      {"100 release left 3 4", 100, Kind::Release, 3, 4},
      {"7 move 639 479", 7, Kind::Move, 639, 479},
      {"8 wheel -2", 8, Kind::Wheel, 0, 0, -2},
      {"9 char n", 9, Kind::Char, 0, 0, 'n'},
      {"9 char space", 9, Kind::Char, 0, 0, 0x20},
      {"9 char enter", 9, Kind::Char, 0, 0, 0x0D},
      {"9 char esc", 9, Kind::Char, 0, 0, 0x1B},
      {"9 char #", 9, Kind::Char, 0, 0, '#'},
      {"9 char # # a comment after the character", 9, Kind::Char, 0, 0, '#'},
      {"9 char \xC3\xA9", 9, Kind::Char, 0, 0, 0xE9},
      {"9 char \xE3\x81\x82", 9, Kind::Char, 0, 0, 0x3042},
      {"10 keydown pageup", 10, Kind::KeyDown, 0, 0, 0, "", false, Key::PageUp},
      {"10 keyup alt", 10, Kind::KeyUp, 0, 0, 0, "", false, Key::Alt},
      {"11 menu 40001", 11, Kind::Menu, 0, 0, 40001},
      {"12 answer yes", 12, Kind::Answer, 0, 0, 0, "yes"},
      {"12 answer Taro Yamada   # the hero's name", 12, Kind::Answer, 0, 0, 0, "Taro Yamada"},
      {"12 answer a#b", 12, Kind::Answer, 0, 0, 0, "a#b"},
      {"13 close", 13, Kind::Close},
      {"14 shot out/title screen.bmp", 14, Kind::Shot, 0, 0, 0, "out/title screen.bmp"},
      {"\t15\tclick\t1\t2\t# trailing comment", 15, Kind::Click, 1, 2},
      {"16 close\r", 16, Kind::Close},
      {"4294967295 close", 4294967295u, Kind::Close},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<HeadlessEvent> events = parseEvents(c.line, "ev.txt");
    ASSERT_EQ(events.size(), 1u);
    const HeadlessEvent& e = events[0];
    EXPECT_EQ(e.atMs, c.atMs);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.x, c.x);
    EXPECT_EQ(e.y, c.y);
    EXPECT_EQ(e.value, c.value);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.rightButton, c.rightButton);
    // For other kinds the expected key is just the filler, so comparing it would test nothing.
    if (c.kind == Kind::KeyDown || c.kind == Kind::KeyUp) {
      EXPECT_EQ(e.key, c.key);
    }
  }
}

TEST(EventsFile, SkipsBlankAndCommentLinesAndNumbersLines) {
  const auto events = parseEvents("# start\n\n   \n  # indented\r\n20 close\n", "ev.txt");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].line, 5);
  EXPECT_TRUE(parseEvents("", "ev.txt").empty());
}

TEST(EventsFile, SortsByTimeKeepingFileOrderAtEqualTimes) {
  const auto events = parseEvents("20 char a\n10 char b\n20 char c\n10 char d\n", "ev.txt");
  std::string order;
  for (const HeadlessEvent& e : events) order += static_cast<char>(e.value);
  EXPECT_EQ(order, "bdac");
  EXPECT_EQ(events[0].line, 2);
}

// Each fault is a fragment that the message must contain, not the whole text. 4294967296 is one
// more than a uint32_t holds, so it must be refused and not wrap to 0.
TEST(EventsFile, MalformedLinesNameTheLineAndTheFault) {
  const struct {
    std::string line;
    std::string fault;
  } cases[] = {
      {"abc click 1 2", "time \"abc\" is not a number of milliseconds"},
      {"-1 close", "time \"-1\""},
      {"+1 close", "time \"+1\""},
      {"4294967296 close", "time \"4294967296\""},
      {"10", "missing event after the time"},
      {"10 # only a comment", "missing event after the time"},
      {"10 clik 1 2", "unknown event \"clik\""},
      {"10 CLICK 1 2", "unknown event \"CLICK\""},
      {"10 click 1", "missing y"},
      {"10 click 1 x", "y \"x\" is not a whole number"},
      {"10 click 1 2x", "y \"2x\" is not a whole number"},
      {"10 click 99999999999 2", "x \"99999999999\" is not a whole number in range"},
      {"10 click 1 2 3", "unexpected \"3\" after click"},
      {"10 press middle 1 2", "press needs left or right, not \"middle\""},
      {"10 release", "release needs left or right"},
      {"10 move 1", "missing y"},
      {"10 wheel", "missing number of notches"},
      {"10 wheel 0", "non-zero"},
      {"10 char", "char needs one character"},
      {"10 char ab", "char needs one character"},
      {"10 char \xC3", "char needs one character"},          // truncated sequence
      {"10 char \xC0\xAF", "char needs one character"},      // overlong '/'
      {"10 char \xED\xA0\x80", "char needs one character"},  // a surrogate
      {"10 char n n", "unexpected \"n\" after char"},
      {"10 keydown tab", "keydown needs a key name"},
      {"10 keyup", "keyup needs a key name"},
      {"10 menu -1", "must not be negative"},
      {"10 menu x", "menu identifier \"x\""},
      {"10 answer", "answer needs yes, no, ok, cancel or a text"},
      {"10 answer # nothing", "answer needs"},
      {"10 shot", "shot needs a file name"},
      {"10 close now", "unexpected \"now\" after close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      // The comment and the blank line in front put the faulty line at number 3, the number
      // expected below.
      parseEvents("# header\n\n" + c.line + "\n", "ev.txt");
      // Not fatal, unlike FAIL, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the very start, so this is a test
      // for the prefix.
      EXPECT_EQ(message.rfind("ev.txt line 3: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
  }
}

// The 5000-character word would be quoted as an unknown event; the message must hold only a piece
// of it.
TEST(EventsFile, LongFieldsAreCutShortInMessages) {
  try {
    parseEvents("1 " + std::string(5000, 'z'), "ev.txt");
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_LT(std::string(e.what()).size(), 200u);
  }
}

// The message must carry the path exactly as the caller passed it.
TEST(EventsFile, ReadingAMissingFileNamesIt) {
  const std::string path = (std::filesystem::temp_directory_path() / "no-such-events.txt").string();
  try {
    readEventsFile(path);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

}  // namespace
}  // namespace tesmark::platform
