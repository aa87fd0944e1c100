// The readers every command uses to take its arguments from the script at the script position.
// Each advances past what it consumed and past the spaces and tabs after it, unless noted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/errors.h"
#include "persist/save_state.h"
#include "platform/shift_jis.h"

namespace tesmark {

inline bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }
inline uint8_t toLowerAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
inline bool isWordStart(uint8_t c) {
  c = toLowerAscii(c);
  return (c >= 'a' && c <= 'z') || c == '_';
}
inline bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

inline void skipBlanks(Engine& e) {
  const uint8_t* b = e.script.data();
  int& pos = e.script.position;
  while (isBlank(b[pos])) ++pos;
}
void skipBlanksAndLines(Engine& e);
// Peeks the first byte of the next argument (after blanks) without consuming it.
inline uint8_t peekArgument(Engine& e) {
  skipBlanks(e);
  return e.script.cur();
}
// The word, lower-cased; valid until the next readWord. May be empty.
std::string_view readWord(Engine& e);
// The same, also giving the word's hash for the command table (see wordHash).
std::string_view readWord(Engine& e, uint32_t& hash);

// FNV-1a over the lower-cased word: readWord computes it as it copies.
inline constexpr uint32_t kWordHashSeed = 2166136261u;
inline uint32_t wordHashStep(uint32_t h, uint8_t c) { return (h ^ c) * 16777619u; }
inline uint32_t wordHash(std::string_view w) {
  uint32_t h = kWordHashSeed;
  for (char c : w) h = wordHashStep(h, static_cast<uint8_t>(c));
  return h;
}
// References hold references (%%0, ?-subscripts and string choices made of references, ...), and
// the readers recurse into them: at most this many are read one inside another, so a script
// nesting them deeper is refused ("変数の参照が深すぎます。") before it exhausts the stack. A
// plain %N, which holds nothing, is not counted.
inline constexpr int kMaxReferenceDepth = 256;

// A number: a literal, %N (a numeric variable), ?N[...] (an array element) or an alias.
int32_t readNumberInFull(Engine& e);
// One to nine digits at b[p]: their value, and p moved past them; false when there are none or
// more than nine.
inline bool readShortDigits(const uint8_t* b, int& p, int32_t& v) {
  if (!isDigit(b[p])) return false;
  const int first = p;
  v = 0;
  while (isDigit(b[p]) && p - first < 9) v = v * 10 + (b[p++] - '0');
  return !isDigit(b[p]);
}
// The common forms first, inline: %N and plain numbers of up to nine digits. Anything else
// (and a variable number out of range, to report it) is read in full. Always inline: a call
// would store the script position and load it again, and the hot commands wait on that. The
// two forms are two branches: a position computed from the byte read (p += b[p] == '%') would
// make every later read wait for that load.
[[gnu::always_inline]] inline int32_t readNumber(Engine& e) {
  const uint8_t* b = e.script.data();
  int p = e.script.position;
  while (isBlank(b[p])) ++p;
  int32_t v;
  if (b[p] == '%') {
    ++p;
    if (!readShortDigits(b, p, v) || v >= kVariables) return readNumberInFull(e);
    v = e.vars.num[v];
  } else if (!readShortDigits(b, p, v)) {
    return readNumberInFull(e);
  }
  while (isBlank(b[p])) ++p;
  e.script.position = p;
  return v;
}
// As many numbers as `out` holds, separated by commas.
void readNumbers(Engine& e, std::span<int32_t> out);
std::string readString(Engine& e);
// The label name without '*': lower-cased when written *name, case kept when read from a string.
std::string readLabel(Engine& e);
// The colour 0xRRGGBB of the six hex digits at `textPos` (the byte after '#'). Does not move.
uint32_t readColour(Engine& e, int textPos);
[[noreturn]] void reportMissingComma(Engine& e);
inline void expectComma(Engine& e) {
  skipBlanks(e);
  if (e.script.cur() != ',') reportMissingComma(e);
  ++e.script.position;
}

// The number of the variable whose '%' or '$' (`kind`) is at the position: read, range-checked,
// and the blanks after it passed.
int32_t readVariableNumberInFull(Engine& e, char kind);
// The same, the common form (digits naming a variable) first, inline.
inline int32_t readVariableNumber(Engine& e, char kind) {
  const uint8_t* b = e.script.data();
  int p = e.script.position + 1;
  int32_t n;
  if (!readShortDigits(b, p, n) || n >= kVariables) return readVariableNumberInFull(e, kind);
  while (isBlank(b[p])) ++p;
  e.script.position = p;
  return n;
}

// Variable references for commands that write: the byte at the position (after blanks) must
// be '%' (numeric) or '$' (string); these step over it and read the number, range-checked.
inline int readNumericVariableNumber(Engine& e) {
  skipBlanks(e);
  const int n = readVariableNumber(e, '%');  // the '%' checked by the caller
  noteNumericWrite(*e.saveState, n);
  return n;
}
int readStringVariableNumber(Engine& e);
// The same for a command's first argument, which must be a variable of that kind; otherwise
// the command's own `message` is reported under "構文エラー".
inline int numericTarget(Engine& e, std::string_view message) {
  if (peekArgument(e) != '%') reportError(e, "構文エラー", message);
  return readNumericVariableNumber(e);
}
int stringTarget(Engine& e, std::string_view message);
// An array element after '?': number and subscripts, checked against the declaration. With
// `oneFewer` the reference names a row (one subscript fewer), as `movl` needs; the result is
// then the row's first element.
struct ArrayRecord;
int32_t* readArrayElement(Engine& e, bool oneFewer = false, ArrayRecord** arrayOut = nullptr);

// Numbers in other texts (extended-button strings): digits only, at most 18.
int32_t parseDecimal(Engine& e, const char*& text);

}  // namespace tesmark
