// The message window's commands: window geometry and background, text on and off, the cursor,
// speeds, fonts and colours.
#include <algorithm>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace tesmark {

bool readColourArgument(Engine& e, uint32_t& rgb) {
  if (peekArgument(e) != '#') return false;
  rgb = readColour(e, e.script.position + 1);
  // readColour is handed a position of its own, so the script position is moved here: one for the
  // `#` and six for the digits.
  e.script.position += 7;
  skipBlanks(e);
  return true;
}

namespace {

// Reads "#rrggbb" (a tint) or a picture name into the window background. With a picture,
// returns true so that the caller derives the rectangle from it.
bool readBackground(Engine& e) {
  // The sign of backgroundColour tells the two kinds apart: a tint such as `#000080` is stored as
  // 128, while -1 stands for a picture. A tint also releases the picture held before.
  MessageWindow& w = e.text.window;
  uint32_t rgb = 0;
  if (readColourArgument(e, rgb)) {
    w.backgroundColour = static_cast<int32_t>(rgb);
    e.surfaces.windowImageSurface.releasePicture();
    return false;
  }
  const std::string name = readString(e);
  w.backgroundColour = -1;
  loadWithJpegFallback(e, e.surfaces.windowImageSurface, name);
  return true;
}

// Shows the whole screen surface as it stands; nothing is recomposed, so callers must have brought
// it up to date.
void repaint(Engine& e) {
  const Surface& screen = e.surfaces.screenSurface;
  if (!screen.empty()) e.platform.window().present(screen.view(), platform::Rect{0, 0, e.screenWidth, e.screenHeight});
}

void setwindowCommand(Engine& e) {
  // Hiding comes first, while the old rectangle still says which part of the scene to restore, and
  // clearPage would show an empty window if it were still visible.
  hideWindowAlways(e);
  clearPage(e);
  lookbackReset(e);
  MessageWindow& w = e.text.window;
  int32_t n[11];
  readNumbers(e, n);
  // Checked before any field is stored; zero columns or rows pass.
  if (n[2] < 0 || n[3] < 0) reportError(e, "エラー", "setwindowの縦横文字数指定が間違っています。");
  w.textLeft = n[0];
  w.textTop = n[1];
  w.columns = n[2];
  w.rows = n[3];
  w.fontWidth = n[4];
  w.fontHeight = n[5];
  // The pitch is the distance between cell starts, size plus spacing: width 24 with spacing 2
  // gives 26, so column 3 starts 78 pixels right of textLeft.
  w.pitchX = n[4] + n[6];
  w.pitchY = n[5] + n[7];
  w.textSpeed = n[8];
  w.bold = n[9];
  w.shadow = n[10];
  expectComma(e);
  if (readBackground(e)) {
    expectComma(e);
    w.windowLeft = readNumber(e);
    expectComma(e);
    w.windowTop = readNumber(e);
    const Surface& pic = e.surfaces.windowImageSurface;
    // The edges are inclusive, hence the -1: a picture 640 wide placed at 0 ends at 639. With no
    // picture the right edge falls one short of the left, an empty width.
    w.windowRight = w.windowLeft + (pic.empty() ? 0 : pic.cellWidth()) - 1;
    w.windowBottom = w.windowTop + pic.pictureHeight() - 1;
  } else {
    int32_t edges[4];
    expectComma(e);
    readNumbers(e, edges);
    w.windowLeft = edges[0];
    w.windowTop = edges[1];
    w.windowRight = edges[2];
    w.windowBottom = edges[3];
  }
  repaint(e);
}

// Swaps only the background, so the result of readBackground is ignored: the rectangle, grid and
// text settings stay as `setwindow` left them, even for a picture of another size.
void setwindow2Command(Engine& e) {
  readBackground(e);
  const InclusiveRect area = messageWindowArea(e);
  // The area is cut to the screen, so it can come out empty; composing and the effect are then
  // skipped.
  if (area.right >= area.left && area.bottom >= area.top) {
    composeScene(e, area);
    runEffect(e, 1, 0, "", area);
  }
  repaint(e);
}

void textoffCommand(Engine& e) { hideWindowAlways(e); }
void textonCommand(Engine& e) { displayText(e, ""); }

// Ends the lookback page before clearing, so the text can still be paged back to, whereas
// `setwindow` resets the history. `textcommit` does the first step alone and leaves the page up.
void textclearCommand(Engine& e) {
  lookbackPageBreak(e);
  clearPage(e);
}

void erasetextwindowCommand(Engine& e) { e.text.eraseMode = readNumber(e); }

void textmodeCommand(Engine& e) {
  const int mode = readNumber(e);
  // The window is hidden while the old mode is still set.
  hideWindow(e);
  e.text.textMode = mode;
}

void locateCommand(Engine& e) {
  const int column = readNumber(e);
  expectComma(e);
  const int row = readNumber(e);
  e.text.cursor = TextCursor{column, row};
}

void puttextCommand(Engine& e) {
  const std::string text = readString(e);
  displayText(e, text);
  // A return to the title that is pending once displayText is back is carried out here.
  if (e.run.titleRequested) enterStartState(e);
}

void brCommand(Engine& e) { newLine(e); }
void textspeedCommand(Engine& e) { e.text.window.textSpeed = readNumber(e); }

void defaultspeedCommand(Engine& e) {
  for (int i = 0; i < 3; ++i) {
    if (i > 0) expectComma(e);
    e.text.defaultSpeed[i] = readNumber(e);
  }
}

// Only the request changes here; clearPage brings the requested face into use.
void setfontCommand(Engine& e) { e.text.requestedFace = readString(e); }
void defaultfontCommand(Engine& e) { e.text.defaultFace = readString(e); }

void linkcolorCommand(Engine& e) {
  int c[3];
  for (int i = 0; i < 3; ++i) {
    if (i > 0) expectComma(e);
    c[i] = readNumber(e);
  }
  // Each component keeps its low eight bits: 255 stays 255, 256 becomes 0.
  e.text.linkColour = Rgb{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
}

// The font of text pictures (`:s` tags); the spacings are stored added to the size.
void spfontCommand(Engine& e) {
  TextPictureFont& f = e.images.spriteFont;
  f.faceSjis = readString(e);
  int n[6];
  for (int& v : n) {
    expectComma(e);
    v = readNumber(e);
  }
  f.width = n[0];
  f.height = n[1];
  f.pitch = n[0] + n[2];
  f.bold = n[4] != 0;
  f.shadow = n[5] != 0;
}

// Both targets are resolved before either is written, so storing x cannot change which variable
// the second argument names. If both name the same variable, y remains.
void storePair(Engine& e, std::string_view message, int x, int y) {
  const int xVar = numericTarget(e, message);
  expectComma(e);
  const int yVar = numericTarget(e, message);
  e.vars.num[xVar] = x;
  e.vars.num[yVar] = y;
  e.vars.applyLimits();
}

void getcursorposCommand(Engine& e) {
  const MessageWindow& w = e.text.window;
  const TextCursor& c = e.text.cursor;
  storePair(e, "getcurposの第１，２引数は数字変数です。", w.textLeft + c.column * w.pitchX, w.textTop + c.row * w.pitchY);
}

// Gives the start of the row below without moving the cursor: with textTop 16, row 2 and pitchY
// 30, y is 16 + 3 * 30 = 106. Unlike newLine, it raises no error past the last row.
void getnextlineCommand(Engine& e) {
  const MessageWindow& w = e.text.window;
  storePair(e, "getnextlineの第１，２引数は数字変数です。", w.textLeft, w.textTop + (e.text.cursor.row + 1) * w.pitchY);
}

void textcommitCommand(Engine& e) { lookbackPageBreak(e); }

const CommandEntry kCommands[] = {
    {"setwindow", setwindowCommand, false, "11-p-*"},
    {"setwindow2", setwindow2Command, false, "p"},
    {"textoff", textoffCommand, false, ""},
    {"texton", textonCommand, false, ""},
    {"textclear", textclearCommand, false, ""},
    {"erasetextwindow", erasetextwindowCommand, false, "-"},
    {"textmode", textmodeCommand, false, "-"},
    {"locate", locateCommand, false, "--"},
    {"puttext", puttextCommand, false, "-"},
    {"br", brCommand, false, ""},
    {"textspeed", textspeedCommand, false, "-"},
    {"defaultspeed", defaultspeedCommand, true, "---"},
    {"setfont", setfontCommand, false, "-"},
    {"defaultfont", defaultfontCommand, true, "-"},
    {"linkcolor", linkcolorCommand, true, "---"},
    {"spfont", spfontCommand, true, "7-"},
    {"getcursorpos", getcursorposCommand, false, "--"},
    {"getnextline", getnextlineCommand, false, "--"},
    {"textcommit", textcommitCommand, false, ""},
};

}  // namespace

// The span refers to the static table, so it stays valid for the whole run.
std::span<const CommandEntry> textCommands() { return kCommands; }

}  // namespace tesmark
