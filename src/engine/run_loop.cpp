#include <cstring>
#include <new>

#include "engine/engine.h"
#include "engine/subsystem.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "audio/sound.h"
#include "interaction/event_pump.h"
#include "interaction/traps.h"
#include "text/message_window.h"
#include "persist/snapshot.h"
#include "platform/posix_services.h"
#include "text/read_marks.h"

namespace tesmark {
namespace {


// Builds a text line in a fixed buffer. A line that does not fit is cut at the last whole
// character; the script is still read to the end of the line.
class LineBuilder {
 public:
  void put(const char* bytes, size_t n) {
    if (length_ + n > kTextLineBuffer - 1) {
      full_ = true;
      return;
    }
    if (full_) return;
    std::memcpy(data_ + length_, bytes, n);
    length_ += n;
  }
  void put(char c) { put(&c, 1); }
  std::string_view view() const { return std::string_view(data_, length_); }

 private:
  char data_[kTextLineBuffer];
  size_t length_ = 0;
  bool full_ = false;
};

void putFullWidthNumber(LineBuilder& line, int32_t value) {
  static const char kMinus[] = "\x81\x7C";  // －
  char digits[12];
  int n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) line.put(kMinus, 2);
  while (n > 0) {
    char wide[2] = {'\x82', static_cast<char>(0x4F + (digits[--n] - '0'))};  // ０..９
    line.put(wide, 2);
  }
}

void updateDebugCaption(Engine& e) {
  std::string caption;
  if (e.input.skipMode || ctrlSkipHeld(e)) {
    caption = "---";
  } else {
    ScriptLocation loc = scriptLocation(e, e.script.position);
    caption = "(DebugMode) " + std::to_string(loc.file) + ".txt line:" + std::to_string(loc.line);
  }
  e.platform.window().setCaption(caption);
}

// Assembles the text line at the script position and hands it to the text display.
void runTextLine(Engine& e) {
  LineBuilder line;
  const uint8_t* b = e.script.data();
  int& pos = e.script.position;
  bool showNow = false;
  for (;;) {
    uint8_t c = b[pos];
    if (c == '\n' || c == 0) break;
    if (isLeadByte(c)) {
      // The second byte is never interpreted; a lead byte at the end of a line stands alone.
      if (b[pos + 1] == '\n' || b[pos + 1] == 0) {
        line.put(static_cast<char>(c));
        ++pos;
      } else {
        line.put(reinterpret_cast<const char*>(b + pos), 2);
        pos += 2;
      }
      continue;
    }
    if (e.run.textSubroutine && (c == '@' || c == '\\')) {
      line.put(static_cast<char>(c));
      ++pos;
      showNow = true;
      break;
    }
    if (c == '$') {
      std::string text = readString(e);
      line.put(text.data(), text.size());
      continue;
    }
    if ((c == '%' || c == '?') && !(pos >= 2 && b[pos - 2] == '!')) {
      putFullWidthNumber(line, readNumber(e));
      continue;
    }
    line.put(static_cast<char>(c));
    ++pos;
  }
  if (!showNow && e.run.linePage) line.put('\\');
  if (e.switches.debugMode) updateDebugCaption(e);
  displayText(e, line.view());
  if (e.run.titleRequested) enterStartState(e);
}

// The bytes the run loop passes between statements.
inline bool isSeparator(uint8_t c) { return c == '\t' || c == '\n' || c == ' ' || c == ':' || c == '~'; }

// Before each statement: the statement budget of a headless run, and a termination signal
// (SIGTERM, SIGINT, SIGHUP), which a script that never waits would otherwise not notice.
void beginStatement(Engine& e) {
  if (e.options.untilStatements != 0 && ++e.statementsRun > e.options.untilStatements) {
    throw platform::RunStopped(3);
  }
  if (const int signal = platform::takeStopSignal()) throw platform::RunStopped(128 + signal);
}

void runStatements(Engine& e, bool defineMode);

// The command word statement at the script position, through the statement cache when it has
// been run before (inline: this is the run loop's commonest path).
inline void runCommandStatement(Engine& e) {
  const CachedCommand* cached = e.script.cache.command(e.script.position);
  if (cached && (!cached->defineOnly || e.run.defineMode) && !e.run.titleRequested) {
    e.script.position = cached->arguments;
    noteSavedParts(*e.saveState, cached->savedParts);
    cached->handler(e);
    return;
  }
  runUncachedCommandStatement(e);
}

}  // namespace

void runLoop(Engine& e, bool defineMode) {
  // A ceiling met below the script engine, or memory running out, is reported at the statement
  // that met it, in the engine's error form.
  try {
    runStatements(e, defineMode);
  } catch (const LimitExceeded& limit) {
    reportError(e, "エラー", limit.message);
  } catch (const std::bad_alloc&) {
    reportError(e, "エラー", "メモリが足りません。");
  }
}

namespace {

void runStatements(Engine& e, bool defineMode) {
  e.run.defineMode = defineMode;
  if (defineMode) {
    jumpToLabel(e, "define");
    clearClickTrap(e);
    e.run.gameFlag = false;
  }
  skipBlanks(e);
  int& pos = e.script.position;
  for (;;) {
    const uint8_t* b = e.script.data();
    // Nothing changes on the separators between statements, so the hooks would act on each as
    // they then act on the statement after it: they are passed first. Only the read marks
    // note every position, separators included.
    if (!e.text.readMarksExist) {
      while (isSeparator(b[pos])) ++pos;
    }
    if (e.run.defineResetFlag) return;
    if (e.run.resetRequested) {
      enterStartState(e);
      e.run.resetRequested = false;
    }
    // The yield before each statement needs no system call on a preemptive desktop.
    if (trapArmed(e.traps)) checkTraps(e);
    if (!defineMode) takeSaveSnapshot(e);
    markRead(e, pos);

    uint8_t c = b[pos];
    if (isSeparator(c)) {
      ++pos;
      continue;
    }
    switch (c) {
      case 0:
        reportError(e, "スクリプトエラー", "ファイルの終端に達しました。");
      case '*':
        passLabelLine(e);
        continue;
      case ';':
        while (b[pos] != '\n' && b[pos] != 0) ++pos;
        continue;
      default:
        break;
    }
    beginStatement(e);
    if (isWordStart(c)) {
      runCommandStatement(e);
      if (defineMode && e.run.gameFlag) return;
      continue;
    }
    if (defineMode) {
      reportError(e, "定義ブロックエラー", "*defineブロックには、表示文はおけません。");
    }
    runTextLine(e);
  }
}

}  // namespace

void enterStartState(Engine& e) {
  stopAllSound(e, true);
  resetSubsystemGameState(e);
  e.vars.clearRange(0, kLocalVariables);
  e.stack.depth = 0;
  e.run.titleRequested = false;
  e.run.gameLoaded = false;
  e.run.screenOpen = false;
  jumpToLabel(e, "start");
}

}  // namespace tesmark
