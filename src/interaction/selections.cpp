// Selections: the choice wait, the drawing of choice texts, and the selection commands.
#include "interaction/selections.h"

#include <algorithm>

#include "audio/sound.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "interaction/button_state.h"
#include "interaction/buttons.h"
#include "interaction/event_pump.h"
#include "interaction/interaction_settings.h"
#include "interaction/system_menu.h"
#include "interaction/wait_loop.h"
#include "text/click_wait.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// The casts drop the bits above the low 24; 0x555599 gives red 0x55, green 0x55 and blue 0x99.
Rgb rgbOf(uint32_t rgb) {
  return Rgb{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

void playChoiceVoice(Engine& e, int which) {
  const std::string& voice = e.selection->voices[static_cast<size_t>(which)];
  if (!voice.empty()) playInterfaceSound(e, voice);
}

// The values index SelectionSettings::voices, so their order must stay that of the array.
enum Voice { kStartVoice = 0, kHoverVoice = 1, kDecisionVoice = 2 };

// The choices of one selection as they stand in the message window.
class ChoiceList {
 public:
  // Draws the choices in the normal colour and records the first row of each. rows_ gets one extra
  // entry so that row i + 1 exists for the last choice too: three choices from row 2, the second
  // taking two lines, give 2, 3, 5, 6. `texts` is kept by reference and must outlive the list.
  ChoiceList(Engine& e, const std::vector<std::string>& texts, int column, int row)
      : e_(e), texts_(texts), column_(column) {
    int c = column, r = row;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) nextRow(c, r);
      rows_.push_back(r);
      width_ = std::max(width_, drawChoiceText(e, texts[i], c, r, column_, rgbOf(e.selection->normalColour)));
    }
    rows_.push_back(r + 1);  // the row after the last choice closes the list
  }

  int size() const { return static_cast<int>(texts_.size()); }

  // The choice under (x, y), the last one that covers it; -1 when none.
  int at(int x, int y) const {
    const MessageWindow& w = e_.text.window;
    const int left = w.textLeft + column_ * w.pitchX;
    const int right = w.textLeft + (column_ + width_) * w.pitchX;
    int hit = -1;
    // The left edge is outside and the right edge inside: with left 32, a pitch of 26 and five
    // cells, x from 33 to 162 hits.
    if (x <= left || x > right) return hit;
    for (int i = 0; i < size(); ++i) {
      if (w.textTop + rows_[i] * w.pitchY <= y && y < w.textTop + rows_[i + 1] * w.pitchY) hit = i;
    }
    return hit;
  }

  // Where the arrow keys put the pointer for choice i: inside its first row, at its left edge.
  std::pair<int, int> anchor(int i) const {
    // The added pixel is needed because at() leaves out the left edge itself.
    const MessageWindow& w = e_.text.window;
    return {w.textLeft + column_ * w.pitchX + 1, w.textTop + rows_[i] * w.pitchY};
  }

  void redraw(int i, bool highlighted) {
    const MessageWindow& w = e_.text.window;
    const int top = w.textTop + rows_[i] * w.pitchY;
    // Clears the choice's rows out to the window's right edge. The bottom is one pixel less
    // because the rectangle is inclusive and the next choice starts there. The text then wraps as
    // it did the first time, so rows_ stays valid.
    eraseLayerArea(e_, InclusiveRect{w.textLeft + column_ * w.pitchX, top, w.windowRight,
                                     w.textTop + rows_[i + 1] * w.pitchY - 1});
    int c = column_, r = rows_[i];
    const SelectionSettings& s = *e_.selection;
    drawChoiceText(e_, texts_[i], c, r, column_, rgbOf(highlighted ? s.highlightColour : s.normalColour));
  }

 private:
  // Each choice begins on a line of its own.
  void nextRow(int& c, int& r) const {
    c = column_;
    // Rows count from 0, so `rows - 1` is the last one that fits.
    if (++r >= e_.text.window.rows) reportError(e_, "エラー", "文字が枠をはみ出してしまいました。");
  }

  Engine& e_;
  const std::vector<std::string>& texts_;
  int column_;
  int width_ = 0;
  std::vector<int> rows_;
};

// The selection statements' list: (text, label) pairs, or texts alone for `selnum`, over as
// many lines as the script likes (a comma may end a line). Empty texts drop out with their
// labels, so a script can switch choices off.
std::vector<Choice> readChoices(Engine& e, bool withLabels) {
  std::vector<Choice> choices;
  for (;;) {
    Choice c;
    c.text = readString(e);
    if (withLabels) {
      // The label is read even for an empty text, so that the script position moves past the whole
      // pair.
      expectComma(e);
      skipBlanksAndLines(e);
      c.label = readLabel(e);
    }
    // Indices count the kept choices: with the texts A, empty and C, choosing C gives 1. Dropped
    // texts do not count towards the limit either.
    if (!c.text.empty()) {
      if (choices.size() >= kMaxChoices) reportError(e, "エラー", "選択肢は256個までです。");
      choices.push_back(std::move(c));
    }
    if (peekArgument(e) != ',') break;
    ++e.script.position;
    skipBlanksAndLines(e);
  }
  return choices;
}

// The choice wait of a selection statement; -1 when the selection was not made.
int selectFrom(Engine& e, const std::vector<Choice>& choices) {
  if (choices.empty()) reportError(e, "エラー", "選択肢がひとつもありません。");
  std::vector<std::string> texts;
  for (const Choice& c : choices) texts.push_back(c.text);
  const int chosen = choiceWait(e, texts, e.text.cursor.column, e.text.cursor.row);
  if (chosen < 0) {
    if (e.run.titleRequested) enterStartState(e);
    // Cleared here so that a later wait does not take this load for one of its own.
    e.run.gameLoaded = false;
    return -1;
  }
  clearPage(e);
  lookbackPageBreak(e);
  return chosen;
}

void selectCommand(Engine& e) {
  const std::vector<Choice> choices = readChoices(e, true);
  const int chosen = selectFrom(e, choices);
  if (chosen >= 0) jumpToLabel(e, choices[chosen].label);
}

void selgosubCommand(Engine& e) {
  const std::vector<Choice> choices = readChoices(e, true);
  const int chosen = selectFrom(e, choices);
  if (chosen < 0) return;
  if (e.stack.depth > kStackSize - 1) reportError(e, "スタックエラー", "gosub文のせいでスタックが溢れました。");
  // The choice list has been read by now, so the saved position is the one after the whole
  // statement.
  e.stack.entries[e.stack.depth++] = e.script.position;
  jumpToLabel(e, choices[chosen].label);
}

// Stores the choice's index, counted from 0; a selection that was not made leaves the variable as
// it was.
void selnumCommand(Engine& e) {
  const int var = numericTarget(e, "selnumの第一引数は数値変数です。");
  expectComma(e);
  skipBlanksAndLines(e);
  const int chosen = selectFrom(e, readChoices(e, false));
  if (chosen < 0) return;
  e.vars.num[var] = chosen;
  e.vars.applyLimits();
}

// Keeps the choices in e.choices, where `cselbtn`, `cselgoto` and `getcselnum` find them, and goes
// on at the script's own label `customsel`. No return address is pushed, so the script leaves
// through a jump such as `cselgoto`.
void cselCommand(Engine& e) {
  e.choices->custom = readChoices(e, true);
  e.input.skipMode = false;
  e.input.autoMode = false;
  showWindowWithText(e, true);
  jumpToLabel(e, "customsel");
}

// The reference points into the custom list and is good until another `csel` replaces that list.
const Choice& customChoice(Engine& e, int n, std::string_view command) {
  const std::vector<Choice>& list = e.choices->custom;
  if (n < 0 || n >= static_cast<int>(list.size())) {
    reportError(e, "エラー", std::string(command) + "の選択肢番号" + std::to_string(n) + "がありません。");
  }
  return list[static_cast<size_t>(n)];
}

// The four arguments are the choice's index, the button number, and the left and top position.
void cselbtnCommand(Engine& e) {
  int32_t v[4];
  readNumbers(e, v);
  const Choice& c = customChoice(e, v[0], "cselbtn");
  const MessageWindow& w = e.text.window;
  Button b;
  b.kind = ButtonKind::Text;
  b.choice = v[0];
  b.number = v[1];
  b.left = v[2];
  b.top = v[3];
  // Two bytes make one cell, so 10 bytes at a pitch of 26 give 130. The product is taken in 64
  // bits, as a long text and a large pitch could overflow 32.
  b.width = static_cast<int32_t>(static_cast<int64_t>(c.text.size()) * w.pitchX / 2);
  b.height = w.pitchY;
  addButton(e, b);
}

void cselgotoCommand(Engine& e) {
  const std::string label = customChoice(e, readNumber(e), "cselgoto").label;
  clearPage(e);
  lookbackPageBreak(e);
  jumpToLabel(e, label);
}

void getcselnumCommand(Engine& e) {
  const int var = numericTarget(e, "getcselnumの第一引数は数字変数です。");
  e.vars.num[var] = static_cast<int32_t>(e.choices->custom.size());
  e.vars.applyLimits();
}

const CommandEntry kCommands[] = {
    {"select", selectCommand},       {"selgosub", selgosubCommand}, {"selnum", selnumCommand},
    {"csel", cselCommand},           {"cselbtn", cselbtnCommand},   {"cselgoto", cselgotoCommand},
    {"getcselnum", getcselnumCommand},
};

}  // namespace

// Works in steps of two bytes, one full-width character or a pair of half-width ones. Seven cells
// from column 0 in a window of five columns, with nothing held together, leave column 2 of the
// next row and return 5.
int drawChoiceText(Engine& e, std::string_view text, int& column, int& row, int firstColumn, Rgb colour) {
  const MessageWindow& w = e.text.window;
  int cells = 0, most = 0;
  for (size_t i = 0; i < text.size();) {
    // Blanks take no cell: they neither move the column nor count in the width.
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    // A single byte left at the end makes a cell of its own.
    const size_t n = std::min<size_t>(2, text.size() - i);
    drawLayerCell(e, w.textLeft + column * w.pitchX, w.textTop + row * w.pitchY, text.substr(i, n), colour);
    i += n;
    ++column;
    most = std::max(most, ++cells);
    // Tested when text remains, so a line filled exactly by the last cell adds no empty row. The
    // hold is added to the column: with 20 columns, column 19 stays on the line for a hold of 0
    // and wraps for 1.
    if (i < text.size() && column + kinsokuHold(text.substr(i)) >= w.columns) {
      column = firstColumn;
      cells = 0;
      if (++row >= w.rows) reportError(e, "エラー", "文字が枠をはみ出してしまいました。");
    }
  }
  return most;
}

int drawChoiceTextAt(Engine& e, std::string_view text, int x, int y, Rgb colour) {
  const MessageWindow& w = e.text.window;
  // Cells wholly off the screen are not drawn, so no position a script gives can overflow.
  const bool rowShown = y > -w.fontHeight - 1 && y < e.screenHeight;
  int cells = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    const size_t n = std::min<size_t>(2, text.size() - i);
    const int64_t pen = int64_t{x} + int64_t{cells} * w.pitchX;
    // Skipped cells still count, so the ones after them keep their places. From x = -60 with a
    // pitch and font width of 26, the cells at -60 and -34 are skipped and the one at -8 is drawn.
    if (rowShown && pen > -w.fontWidth - 2 && pen < e.screenWidth) {
      drawLayerCell(e, static_cast<int>(pen), y, text.substr(i, n), colour);
    }
    i += n;
    ++cells;
  }
  return cells;
}

void drawTextButton(Engine& e, const Button& b, bool highlighted) {
  const std::vector<Choice>& list = e.choices->custom;
  // A button can outlast the list it was made from; a later, shorter `csel` list may lack its
  // index.
  if (b.choice < 0 || b.choice >= static_cast<int>(list.size())) return;
  const SelectionSettings& s = *e.selection;
  // The shadow reaches one pixel right of the cells.
  const int right = static_cast<int>(std::min<int64_t>(b.right() + 1, e.screenWidth - 1));
  const int bottom = static_cast<int>(std::min<int64_t>(b.bottom(), e.screenHeight - 1));
  // Without the erasing, the edges of the glyphs in the former colour would show round the new
  // ones.
  eraseLayerArea(e, InclusiveRect{b.left, b.top, right, bottom});
  drawChoiceTextAt(e, list[static_cast<size_t>(b.choice)].text, b.left, b.top,
                   rgbOf(highlighted ? s.highlightColour : s.normalColour));
}

// The window is shown before ChoiceList draws into it. Clicks from before that are then thrown
// away, so that the one that ended the last text does not choose here, and the pointer is reported
// so that a choice already under it lights up.
int choiceWait(Engine& e, const std::vector<std::string>& texts, int column, int row) {
  InputState& in = e.input;
  playChoiceVoice(e, kStartVoice);
  // Cleared first, so that the test after systemMenu sees a subroutine entered during this wait.
  e.run.subroutineEntered = false;
  in.skipMode = false;
  showWindowWithText(e);
  ChoiceList choices(e, texts, column, row);
  drainClickMessages(e);
  in.leftClicked = in.rightClicked = false;
  reportPointerAtRest(e);

  int hovered = -1;
  int result = -1;
  // Moves the highlight, -1 meaning none. A call with the same choice does nothing, so the voice
  // does not repeat while the pointer moves within one choice.
  auto hover = [&](int now) {
    if (now == hovered) return;
    if (now >= 0) playChoiceVoice(e, kHoverVoice);
    if (hovered >= 0) choices.redraw(hovered, false);
    if (now >= 0) choices.redraw(now, true);
    hovered = now;
  };
  KeyRepeat arrows(e.platform.clock().ticks());
  WaitSpec spec;
  spec.beforePump = [&](WaitPass&) { return e.run.resetRequested; };
  spec.afterPump = [&](WaitPass& p) {
    const bool up = keyHeld(e, platform::Key::Up), down = keyHeld(e, platform::Key::Down);
    if ((up || down) && arrows.fire(p, true)) {
      const int n = choices.size();
      // With three choices and none hovered, Up gives -2 and so the last one, Down gives the
      // first; Down from the last wraps to 0. The pointer is moved instead of the highlight, which
      // follows through the mouse move handled below.
      int target = up ? hovered - 1 : hovered + 1;
      if (target < 0) target = n - 1;
      if (target >= n) target = 0;
      const auto [x, y] = choices.anchor(target);
      e.platform.input().warpPointer(x, y);
    }
    if (p.message() == platform::kMsgMouseMove) hover(choices.at(in.pointerX, in.pointerY));
    if (in.leftClicked) {
      // Taken down even when no choice is hovered, so a click beside the choices is used up and
      // the wait goes on.
      in.leftClicked = false;
      if (hovered >= 0) {
        playChoiceVoice(e, kDecisionVoice);
        choices.redraw(hovered, false);
        result = hovered;
        return true;
      }
    }
    if (in.rightClicked || keyHeld(e, platform::Key::Esc)) {
      // Esc must be up before the menu opens, or the same press could close it at once. The
      // highlight goes too, so that it is not in the text when the menu sets the text layer aside.
      waitForEscRelease(e);
      in.rightClicked = false;
      hover(-1);
      e.run.waitKind = 2;
      systemMenu(e, kRightClick);
      // The result stays -1 here, and the caller tells the cases apart by these flags. After a
      // plain cancel of the menu the selection goes on.
      if (e.run.subroutineEntered || e.run.titleRequested || e.run.gameLoaded) return true;
      reportPointerAtRest(e);  // the choice under the pointer lights up again
    }
    return false;
  };
  runWait(e, spec);
  return result;
}

std::span<const CommandEntry> selectionCommands() { return kCommands; }

}  // namespace tesmark
