// The events file of a headless run: one event a line, `AT_MS EVENT [ARGS]`.
//
// Blank lines are ignored. A `#` at the start of a line or after a blank starts a comment that
// runs to the end of the line, except as the argument of `char` (so `char #` sends '#').
// Fields are separated by spaces or tabs; a line may end in CR LF.
//
//   click X Y, rclick X Y           pointer to (X, Y), button press, button release
//   press left|right X Y            one button edge; the button is held until its `release`
//   release left|right X Y
//   move X Y                        pointer to (X, Y)
//   wheel N                         N notches (N != 0), positive away from the player
//   char C                          `space`, `enter`, `esc`, or one character (ASCII or one
//                                   UTF-8 character, delivered as its Unicode code point)
//   keydown KEY, keyup KEY          KEY: ctrl alt shift esc up down left right pageup pagedown
//                                   enter space
//   menu ID                         the menu command ID (0 or more)
//   answer yes|no|ok|cancel|TEXT    answer for the next message box or text dialog; TEXT is the
//                                   rest of the line (blanks inside kept)
//   close                           the window's close button
//   shot FILE                       write the window picture at that instant; FILE is the rest of
//                                   the line
//
// AT_MS is an unsigned 32-bit count of milliseconds. Lines need not be in time order: the events
// are sorted by time, and events at the same time keep the order of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tesmark::platform {

enum class HeadlessEventKind {
  Click, RClick, Press, Release, Move, Wheel, Char, KeyDown, KeyUp, Menu, Answer, Close, Shot
};

struct HeadlessEvent {
  uint32_t atMs = 0;
  HeadlessEventKind kind = HeadlessEventKind::Close;
  int line = 0;               // line of the events file, for messages
  int32_t x = 0, y = 0;       // pointer events
  bool rightButton = false;   // press / release
  int64_t value = 0;          // wheel notches, character code, menu identifier
  Key key = Key::Ctrl;        // keydown / keyup
  std::string text;           // answer text, shot file name
};

// Parses the whole text of an events file. Throws std::runtime_error naming `fileName` and the
// line on the first malformed line. Never reads outside `text`, whatever it holds.
std::vector<HeadlessEvent> parseEvents(std::string_view text, const std::string& fileName);

// Reads and parses the file at `path` (throws std::runtime_error when it cannot be read).
std::vector<HeadlessEvent> readEventsFile(const std::string& path);

}  // namespace tesmark::platform
