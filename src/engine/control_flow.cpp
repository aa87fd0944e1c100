// Jumps, subroutines, loops, conditions, skips, and the commands that end or restart the game.
#include "engine/commands.h"
#include "engine/engine.h"
#include "persist/save_state.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "shell/menu_bar.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

// Has no bounds check: gosub makes sure of one free entry, and for of four, before they push.
void pushEntry(Engine& e, int32_t v) {
  noteSavedParts(*e.saveState, saved::kStack);
  e.stack.entries[e.stack.depth++] = v;
}

void gotoCommand(Engine& e) { jumpToLabelIndex(e, readJumpTarget(e)); }

void gosubCommand(Engine& e) {
  if (e.stack.depth > kStackSize - 1) {
    reportError(e, "スタックエラー", "gosub文のせいでスタックが溢れました。");
  }
  const int label = readJumpTarget(e);
  // The label has been read by now, so the position kept for return lies after the argument.
  pushEntry(e, e.script.position);
  jumpToLabelIndex(e, label);
}

void returnCommand(Engine& e) {
  // A loop frame ends in a negated position, so a top entry that is not positive means return was
  // met inside an open for loop.
  if (e.stack.depth == 0 || e.stack.entries[e.stack.depth - 1] <= 0) {
    reportError(e, "スタックエラー", "returnとgosub文が正しく対応していません。");
  }
  noteSavedParts(*e.saveState, saved::kStack);
  e.script.position = e.stack.entries[--e.stack.depth];
  // The right-click subroutine broke off a click wait, so that wait is started again through its
  // own character; a selection (2) gets none here.
  if (e.run.subroutineEntered) {
    e.run.subroutineEntered = false;
    if (e.run.waitKind == 0) displayText(e, "@");
    else if (e.run.waitKind == 1) displayText(e, "\\");
  }
}

[[noreturn]] void forFormatError(Engine& e) {
  reportError(e, "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。");
}

void forCommand(Engine& e) {
  // A loop frame takes four entries, so a depth of 996 still fits and 997 does not.
  if (e.stack.depth > kStackSize - 4) {
    reportError(e, "スタックエラー", "for文のせいでスタックが溢れました。");
  }
  if (peekArgument(e) != '%') forFormatError(e);
  int var = readNumericVariableNumber(e);
  skipBlanks(e);
  if (e.script.cur() != '=') forFormatError(e);
  ++e.script.position;
  e.vars.num[var] = readNumber(e);
  e.vars.applyLimits();
  pushEntry(e, var);
  skipBlanks(e);
  if (readWord(e) != "to") forFormatError(e);
  pushEntry(e, readNumber(e));
  skipBlanks(e);
  int32_t step = 1;
  if (e.script.cur() == 's') {
    if (readWord(e) != "step") forFormatError(e);
    step = readNumber(e);
  }
  pushEntry(e, step);
  // The negative sign on top marks a loop frame for next, break and return. The end value is not
  // tested here, so the body is entered at least once: `for %0=5 to 3` runs it with 5, then next
  // makes 6 and stops.
  pushEntry(e, -e.script.position);
}

void nextCommand(Engine& e) {
  CallStack& s = e.stack;
  // A loop frame needs four entries; fewer is as unmatched as a subroutine frame on top.
  if (s.depth < 4 || s.entries[s.depth - 1] > 0) {
    reportError(e, "スタックエラー", "next文とfor文が正しく対応していません。");
  }
  int var = s.entries[s.depth - 4];
  int32_t end = s.entries[s.depth - 3];
  int32_t step = s.entries[s.depth - 2];
  if (var < 0 || var >= kVariables) {
    reportError(e, "スタックエラー", "next文とfor文が正しく対応していません。");
  }
  noteNumericWrite(*e.saveState, var);
  int32_t& v = e.vars.num[var];
  // Added as unsigned so that overflow wraps instead of being undefined: 2147483647 plus 1 gives
  // -2147483648.
  v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(step));
  e.vars.applyLimits();
  // The end value itself still gets a pass: 1 to 3 with step 1 leaves the loop once the variable
  // reaches 4. With step 0 neither test can hold, so next keeps looping.
  if ((step > 0 && v > end) || (step < 0 && v < end)) {
    noteSavedParts(*e.saveState, saved::kStack);
    s.depth -= 4;
    return;
  }
  e.script.position = -s.entries[s.depth - 1];
}

void breakCommand(Engine& e) {
  CallStack& s = e.stack;
  if (s.depth < 4 || s.entries[s.depth - 1] > 0) {
    reportError(e, "スタックエラー", "break文とfor文が正しく対応していません。");
  }
  noteSavedParts(*e.saveState, saved::kStack);  // every way out pops the loop frame
  skipBlanks(e);
  if (e.script.cur() == '*') {
    std::string label = readLabel(e);
    s.depth -= 4;
    jumpToLabel(e, label);
    return;
  }
  const uint8_t* b = e.script.data();
  int& pos = e.script.position;
  // Looks at the first word of each statement up to `next`. As pos is the script position itself,
  // execution then goes on just after that word. Reaching the end of the script pops the frame as
  // well.
  for (;;) {
    if (b[pos] == 0) {
      s.depth -= 4;
      return;
    }
    skipBlanks(e);
    if (readWord(e) == "next") {
      s.depth -= 4;
      return;
    }
    while (b[pos] != '\n' && b[pos] != ':' && b[pos] != 0) ++pos;
    if (b[pos] != 0) ++pos;
  }
}

void tablegotoCommand(Engine& e) {
  int32_t n = readNumber(e);
  std::string label;
  // Labels count from 0 and a negative number counts as 0: with 2, three labels are read and the
  // last is the target. Labels after it stay unread, as the jump moves away.
  for (int32_t i = 0; i <= (n > 0 ? n : 0); ++i) {
    expectComma(e);
    label = readLabel(e);
  }
  jumpToLabel(e, label);
}

void jumpfCommand(Engine& e) {
  const uint8_t* b = e.script.data();
  int p = e.script.position;
  while (b[p] != '~') {
    if (b[p] == 0) reportError(e, "エラー", "jumpf命令が~を見つけられませんでした。");
    ++p;
  }
  e.script.position = p + 1;
}

void jumpbCommand(Engine& e) {
  const uint8_t* b = e.script.data();
  int p = e.script.position - 1;
  while (p >= 0 && b[p] != '~') --p;
  if (p < 0) reportError(e, "エラー", "jumpb命令が~を見つけられませんでした。");
  e.script.position = p + 1;
}

[[noreturn]] void skipError(Engine& e) {
  reportError(e, "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。");
}

void skipCommand(Engine& e) {
  int32_t n = readNumber(e);
  const uint8_t* b = e.script.data();
  int p = e.script.position;
  if (n > 0) {
    for (int32_t i = 0; i < n; ++i) {
      while (b[p] != '\n') {
        if (b[p] == 0) skipError(e);
        ++p;
      }
      ++p;
    }
  } else if (n < 0) {
    // Steps off the line feed that ends the command's own line, which would otherwise be counted
    // as the end of the line above.
    if (b[p] == '\n') --p;
    // Going back passes one feed more than n says: for -1 the first ends the previous line and the
    // second comes before it. The 64-bit count keeps 1 - n from overflowing at the lowest n.
    for (int64_t i = 0; i < 1 - static_cast<int64_t>(n); ++i) {
      while (p >= 0 && b[p] != '\n') --p;
      if (p < 0) skipError(e);
      --p;
    }
    ++p;
  }
  e.script.position = p;
}

// Reads one condition of `if`/`notif` and tells whether it holds.
bool readCondition(Engine& e) {
  skipBlanks(e);
  uint8_t c = e.script.cur();
  if (c == 'f' || c == 'l') {
    std::string_view word = readWord(e);
    if (word == "fchk") {
      if (e.run.defineMode) reportError(e, "エラー", "fchk条件式は、定義ブロックでは使えません。");
      return e.logs.files.contains(readString(e));
    }
    if (word == "lchk") {
      if (e.run.defineMode) reportError(e, "エラー", "lchk条件式は、定義ブロックでは使えません。");
      return e.logs.labels.contains(readLabel(e));
    }
    reportError(e, "エラー", "if条件式が間違っています。");
  }
  int32_t left = readNumber(e);
  skipBlanks(e);
  const uint8_t* b = e.script.data();
  int& pos = e.script.position;
  enum { Eq, Ne, Lt, Le, Gt, Ge } op;
  // `=` and `==` mean the same, as do `!=` and `<>`.
  if (b[pos] == '=') {
    op = Eq;
    pos += b[pos + 1] == '=' ? 2 : 1;
  } else if (b[pos] == '!' && b[pos + 1] == '=') {
    op = Ne;
    pos += 2;
  } else if (b[pos] == '<') {
    if (b[pos + 1] == '>') op = Ne, pos += 2;
    else if (b[pos + 1] == '=') op = Le, pos += 2;
    else op = Lt, pos += 1;
  } else if (b[pos] == '>') {
    if (b[pos + 1] == '=') op = Ge, pos += 2;
    else op = Gt, pos += 1;
  } else {
    reportError(e, "エラー", "if条件式が間違っています。");
  }
  int32_t right = readNumber(e);
  switch (op) {
    case Eq: return left == right;
    case Ne: return left != right;
    case Lt: return left < right;
    case Le: return left <= right;
    case Gt: return left > right;
    case Ge: return left >= right;
  }
  return false;
}

void skipRestOfLine(Engine& e) {
  const uint8_t* b = e.script.data();
  int& pos = e.script.position;
  while (b[pos] != '\n' && b[pos] != 0) ++pos;
  if (b[pos] == '\n') ++pos;
}

// Conditions joined by `&` or `&&` are read one by one, and the first that fails drops the rest of
// the line, unread conditions included. For notif each must be false: with one true and one false
// the line is skipped. On success the position stays at the statement after the conditions.
void runConditional(Engine& e, bool negated) {
  for (;;) {
    bool holds = readCondition(e);
    if (holds == negated) {
      skipRestOfLine(e);
      return;
    }
    skipBlanks(e);
    if (e.script.cur() != '&') return;
    ++e.script.position;
    if (e.script.cur() == '&') ++e.script.position;
  }
}

void ifCommand(Engine& e) { runConditional(e, false); }
void notifCommand(Engine& e) { runConditional(e, true); }

void endCommand(Engine&) { throw platform::RunStopped(0); }
void resetCommand(Engine& e) { enterStartState(e); }
// Only raises the flag; the run loop acts on it, and resetCycle lowers it.
void defineresetCommand(Engine& e) { e.run.defineResetFlag = true; }

void gameCommand(Engine& e) {
  e.run.gameFlag = true;
  applyDefaultFont(e);
  installMenuBar(e);
}

const CommandEntry kCommands[] = {
    {"goto", gotoCommand},
    {"gosub", gosubCommand},
    {"return", returnCommand},
    {"for", forCommand},
    {"next", nextCommand},
    {"break", breakCommand},
    {"tablegoto", tablegotoCommand},
    {"jumpf", jumpfCommand},
    {"jumpb", jumpbCommand},
    {"skip", skipCommand},
    {"if", ifCommand},
    {"notif", notifCommand},
    {"end", endCommand},
    {"reset", resetCommand},
    {"definereset", defineresetCommand},
    {"game", gameCommand, true},
};

}  // namespace

std::span<const CommandEntry> controlFlowCommands() { return kCommands; }

}  // namespace tesmark
