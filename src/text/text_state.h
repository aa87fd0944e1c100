// The message window's state: the window and its grid, the text cursor and colours, the text
// layer that the scene composition re-applies, the click-wait cursors and modes, the read marks
// and the lookback history. One `TextState` lives in the Engine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/glyph.h"
#include "graphics/surface.h"

namespace tesmark {

struct MessageWindow {
  int textLeft = 8, textTop = 16;
  int columns = 23, rows = 16;
  int fontWidth = 26, fontHeight = 26;
  int pitchX = 26, pitchY = 28;
  int textSpeed = 20;  // ms per cell; -1: the menu speed
  int bold = 1;
  int shadow = 1;
  int32_t backgroundColour = 0x999999;  // 0xRRGGBB, or -1: the background is a picture
  int windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;  // inclusive
};

struct TextCursor {
  int column = 0;
  int row = 0;
};

// A `<id` ... `>` span drawn on the page (the buttons read them).
struct TextLink {
  int id = 0;
  int startX = 0, y = 0, endX = 0;
};

inline constexpr int kMaxLinks = 256;

// The text drawn on the page, kept apart from the scene: the coverage of every screen pixel
// and the text colour already multiplied by it. The colour layer is Surfaces::textSurface.
struct TextLayer {
  std::vector<uint8_t> coverage;  // screen width x height, top row first
  int width = 0;
  int height = 0;
};

// One click-wait cursor: index 0 for `@`, 1 for `\`.
struct ClickCursor {
  std::string name;  // image tag; the picture is Surfaces::cursorSurface[i]
  bool relative = true;
  int x = 0, y = 0;
};

inline constexpr int kLookbackSize = 10000;
inline constexpr int kLookbackResetAt = 8500;
inline constexpr uint8_t kLookbackLineBreak = 0x0A;
inline constexpr uint8_t kLookbackPageMark = 0x01;

// The text history: two-byte cells, 0x0A line breaks, 0x01 page marks; spaces past `length`.
struct LookbackBuffer {
  std::array<uint8_t, kLookbackSize + 1> text{};
  int length = 0;
  bool pageMarked = false;
};

struct LookbackSettings {
  bool recording = true;
  uint8_t red = 255, green = 255, blue = 64;
  std::string voice;
  std::array<std::string, 4> buttonNames;  // older hi, older normal, newer hi, newer normal
  int olderSprite = -1, newerSprite = -1;   // `lookbacksp`; -1 = pictures
  bool active = false;  // the lookback screen is up: the composition skips the text blend
};

struct TextState {
  MessageWindow window;
  TextCursor cursor;
  Rgb colour{255, 255, 255};
  Rgb linkColour{255, 255, 64};
  std::string defaultFace;    // Shift-JIS
  std::string requestedFace;
  std::string currentFace;
  std::array<int, 3> defaultSpeed{40, 10, 0};
  int menuSpeed = 1;
  bool onePageAtATime = false;  // the menu bar's one-page display: `@` does not wait
  int textMode = 1;
  int eraseMode = 1;
  bool windowVisible = false;
  bool windowInScene = false;
  std::array<TextLink, kMaxLinks> links;
  int linkCount = 0;
  bool inLink = false;
  int lineCells = 0;  // the last line's byte length / 2, for auto mode
  bool showRest = false;  // a click during typing: the rest up to the next wait at once
  TextLayer layer;
  std::unique_ptr<GlyphCache> glyphs;

  // `spfont`: the font of text pictures.

  // Click waits.
  std::array<ClickCursor, 2> cursors;
  int activeCursor = 0;  // 0 none, 1 line cursor, 2 page cursor
  int cursorX = 0, cursorY = 0;
  std::string clickstr;  // Shift-JIS double-byte characters
  int clickstrLines = 0;
  std::array<std::string, 2> clickVoice;  // line wait, page wait
  int32_t automodeTime = 1000;
  int32_t autoclickTime = 0;  // 0: autoclick off
  std::string textgosubLabel;
  bool inTextSubroutine = false;
  int textSubroutineKind = 0;  // 0 `@`, 1 `\`
  bool markEndedLine = false;

  // Read marks.
  std::vector<uint8_t> readMarks;
  bool readMarksExist = false;
  bool kidokuMode = true;
  bool currentUnread = false;  // the statement markRead saw last had not been read before

  LookbackBuffer lookback;
  LookbackSettings lookbackSettings;
};

}  // namespace tesmark
