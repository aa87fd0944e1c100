// Assignment, arithmetic, strings and conversions, declarations and variable limits.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/commands.h"
#include "engine/engine.h"
#include "persist/save_state.h"
#include "engine/errors.h"
#include "engine/readers.h"

namespace tesmark {
namespace {

// Signed overflow is undefined in C++, so these three helpers compute in uint32_t, where the
// result wraps modulo 2^32, and convert back. Adding 1 to 2147483647 gives -2147483648.
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// The first argument's leading character picks the kind of target. The target is read before the
// comma and the value because each reader advances the one script position, so the reads must
// follow the order of the text.
void movCommand(Engine& e) {
  switch (peekArgument(e)) {
    case '%': {
      int n = readNumericVariableNumber(e);
      expectComma(e);
      e.vars.num[n] = readNumber(e);
      e.vars.applyLimits();
      return;
    }
    case '?': {
      // The pointer into the array's storage is held while the value is read, so nothing that
      // readNumber reaches may move or resize that storage.
      int32_t* element = readArrayElement(e);
      noteSavedParts(*e.saveState, saved::kArrays);
      expectComma(e);
      *element = readNumber(e);
      return;
    }
    case '$': {
      int n = readStringVariableNumber(e);
      expectComma(e);
      e.vars.str[n] = readString(e);
      return;
    }
    default:
      reportError(e, "構文エラー", "movの第一引数は数字／文字変数／配列です。");
  }
}

// Stores K values in consecutive variables starting at the one named. Each value is stored before
// the next is read, so a later argument sees the earlier results: `mov3 %0,1,%0,%1` leaves 1 in
// all three.
template <int K>
void movNCommand(Engine& e) {
  // Each K is its own instantiation with its own static, so the message is built once per command
  // and names the right one.
  static const std::string message = "mov" + std::to_string(K) + "の第一引数は数字変数です。";
  int n = numericTarget(e, message);
  // Checked before the first write, so a refused command changes no variable. With K = 3, n = 4093
  // still fits (4093 to 4095) and 4094 is refused.
  if (n + K > kVariables) reportError(e, "エラー", "mov" + std::to_string(K) + "の変数が4095を超えます。");
  for (int i = 0; i < K; ++i) {
    expectComma(e);
    // numericTarget reads only the first variable's number; the others are derived here, so each
    // write is noted under its own number.
    noteNumericWrite(*e.saveState, n + i);
    e.vars.num[n + i] = readNumber(e);
  }
  e.vars.applyLimits();
}

void movlCommand(Engine& e) {
  if (peekArgument(e) != '?') reportError(e, "エラー", "movlの第一引数は?数字です。");
  ArrayRecord* array = nullptr;
  int32_t* row = readArrayElement(e, true, &array);
  noteSavedParts(*e.saveState, saved::kArrays);
  // max holds the highest index, not the size, hence the inclusive loop: a last dimension declared
  // as [2] takes three values, each after its own comma.
  int32_t m = array->max[array->dimensions - 1];
  for (int32_t j = 0; j <= m; ++j) {
    expectComma(e);
    row[j] = readNumber(e);
  }
}

void addCommand(Engine& e) {
  uint8_t c = peekArgument(e);
  if (c == '%') {
    int n = readNumericVariableNumber(e);
    expectComma(e);
    // The sum wraps first and the variable limits are applied to the wrapped result.
    e.vars.num[n] = wrapAdd(e.vars.num[n], readNumber(e));
    e.vars.applyLimits();
  } else if (c == '$') {
    int n = readStringVariableNumber(e);
    expectComma(e);
    std::string tail = readString(e);
    const size_t limit = e.options.limits.stringBytes;
    // Sizes are in bytes, so a two-byte character counts twice. A result of exactly the limit is
    // accepted, and a longer one is refused before the variable is touched.
    if (e.vars.str[n].size() + tail.size() > limit) {
      reportError(e, "エラー", "文字変数が長すぎます（上限" + std::to_string(limit) + "バイト）。");
    }
    e.vars.str[n] += tail;
  } else {
    reportError(e, "構文エラー", "addの第一引数は数字／文字変数です。");
  }
}

// Shared body of `sub` and `mul`: the operation is a template argument, and only the error message
// is passed at run time.
template <int32_t (*Op)(int32_t, int32_t)>
void arithmetic(Engine& e, std::string_view message) {
  int n = numericTarget(e, message);
  expectComma(e);
  e.vars.num[n] = Op(e.vars.num[n], readNumber(e));
  e.vars.applyLimits();
}

void subCommand(Engine& e) { arithmetic<wrapSub>(e, "subの第一引数は数字変数です。"); }
void mulCommand(Engine& e) { arithmetic<wrapMul>(e, "mulの第一引数は数字変数です。"); }

void divideCommand(Engine& e, bool remainder) {
  int n = numericTarget(e, remainder ? "modの第一引数は数字変数です。" : "divの第一引数は数字変数です。");
  expectComma(e);
  int32_t d = readNumber(e);
  if (d == 0) reportError(e, "０除算エラー", remainder ? "０で剰余演算しました。" : "０で除算しました。");
  int32_t& v = e.vars.num[n];
  // INT32_MIN / -1 is undefined in C++, and so is the matching remainder, so neither operator may
  // be reached with this pair.
  if (v == INT32_MIN && d == -1) {
    v = remainder ? 0 : INT32_MIN;  // the one quotient that does not fit wraps around
  } else {
    // Division truncates toward zero and the remainder takes the sign of the dividend: -7 by 2
    // gives -3 and -1.
    v = remainder ? v % d : v / d;
  }
  e.vars.applyLimits();
}

void divCommand(Engine& e) { divideCommand(e, false); }
void modCommand(Engine& e) { divideCommand(e, true); }

void incCommand(Engine& e) {
  int n = numericTarget(e, "incの引数は数字変数です。");
  e.vars.num[n] = wrapAdd(e.vars.num[n], 1);
  e.vars.applyLimits();
}

void decCommand(Engine& e) {
  int n = numericTarget(e, "decの引数は数字変数です。");
  e.vars.num[n] = wrapSub(e.vars.num[n], 1);
  e.vars.applyLimits();
}

void rndCommand(Engine& e) {
  int n = numericTarget(e, "rndの第一引数は数字変数です。");
  expectComma(e);
  int32_t range = readNumber(e);
  // Drawn before the range is looked at, so the generator advances once per command even when the
  // range is unusable.
  int r = e.random.next();
  // The range itself is excluded: 6 gives at most 5. Zero or a negative range stores 0, which also
  // avoids a modulo by zero.
  e.vars.num[n] = range > 0 ? r % range : 0;
  e.vars.applyLimits();
}

void rnd2Command(Engine& e) {
  int n = numericTarget(e, "rnd2の第一引数は数字変数です。");
  expectComma(e);
  int32_t a = readNumber(e);
  expectComma(e);
  int32_t b = readNumber(e);
  // Both ends are included, so 3 and 8 give a range of 6, and a draw of 20 yields 3 + 20 % 6 = 5.
  // The 64-bit type is needed because the full int32 span is 4294967296 values. If b is below a,
  // the range is not positive and a is stored.
  int64_t range = static_cast<int64_t>(b) - a + 1;
  int r = e.random.next();
  e.vars.num[n] = range > 0 ? static_cast<int32_t>(a + r % range) : a;
  e.vars.applyLimits();
}

void itoaCommand(Engine& e) {
  int n = stringTarget(e, "itoaの第一引数は文字変数です。");
  expectComma(e);
  e.vars.str[n] = std::to_string(readNumber(e));
}

// Accepts leading white space, one optional sign, then digits up to the first other byte: " -12ab"
// gives -12, and text without digits gives 0.
void atoiCommand(Engine& e) {
  int n = numericTarget(e, "atoiの第一引数は数字変数です。");
  expectComma(e);
  std::string text = readString(e);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Unsigned, so that too many digits wrap instead of overflowing: "4294967297" gives 1.
  uint32_t value = 0;
  while (i < text.size() && isDigit(static_cast<uint8_t>(text[i]))) value = value * 10 + (text[i++] - '0');
  e.vars.num[n] = static_cast<int32_t>(negative ? 0u - value : value);
}

void lenCommand(Engine& e) {
  int n = numericTarget(e, "lenの第一引数は数字変数です。");
  expectComma(e);
  // Counts bytes, not characters: a two-byte character adds 2.
  e.vars.num[n] = static_cast<int32_t>(readString(e).size());
}

void midCommand(Engine& e) {
  int n = stringTarget(e, "midの第一引数は文字変数です。");
  expectComma(e);
  // Copied out before the target is written, so source and target may be the same variable.
  std::string text = readString(e);
  expectComma(e);
  int64_t start = readNumber(e);
  expectComma(e);
  int64_t count = readNumber(e);
  // Only bytes of the text are copied, whatever start and count say.
  int64_t size = static_cast<int64_t>(text.size());
  // start must be clamped first, since the upper bound for count depends on it and must not be
  // negative. For 5 bytes, start 3 and count 9 become 3 and 2; start 8 becomes 5 with count 0,
  // giving an empty string.
  start = std::clamp<int64_t>(start, 0, size);
  count = std::clamp<int64_t>(count, 0, size - start);
  e.vars.str[n] = text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void cmpCommand(Engine& e) {
  int n = numericTarget(e, "cmpの第一引数は数字変数です。");
  expectComma(e);
  std::string a = readString(e);
  expectComma(e);
  std::string b = readString(e);
  int r = std::strcmp(a.c_str(), b.c_str());  // unsigned byte comparison up to the first zero
  // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 for scripts to
  // compare against.
  e.vars.num[n] = r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// One array, or all arrays together, past the ceiling on array elements.
[[noreturn]] void tooManyArrayElements(Engine& e) {
  reportError(e, "エラー", "配列が大きすぎます（全配列で上限" + std::to_string(e.options.limits.arrayElements) +
                               "要素）。");
}

// Parses `?number[max][max]...` into a local record and appends it only after every check has
// passed, so a refused declaration adds no array.
void dimCommand(Engine& e) {
  if (peekArgument(e) != '?') reportError(e, "エラー", "Dim文の第一引数は~数字です。");
  noteSavedParts(*e.saveState, saved::kArrays);
  ++e.script.position;
  int32_t number = readNumber(e);
  skipBlanks(e);
  ArrayRecord array;
  array.number = number;
  int64_t total = 1;
  while (e.script.cur() == '[') {
    ++e.script.position;
    int32_t max = readNumber(e);
    skipBlanks(e);
    if (e.script.cur() != ']') reportError(e, "エラー", "配列変数指定が間違っています。");
    ++e.script.position;
    // Must precede the store into array.max below, which has room for a fixed number of
    // dimensions.
    if (array.dimensions >= kMaxDimensions) reportError(e, "エラー", "配列の次元が20を超えています。");
    if (max < 0) reportError(e, "エラー", "配列変数指定が間違っています。");
    // max is the highest index, so each dimension contributes max + 1 elements: [2][3] gives 3 * 4
    // = 12.
    total *= static_cast<int64_t>(max) + 1;
    // Tested after each factor, so the product is within the ceiling before it is multiplied
    // again.
    if (static_cast<uint64_t>(total) > e.options.limits.arrayElements) tooManyArrayElements(e);
    array.max[array.dimensions++] = max;
  }
  if (e.vars.findArray(number)) reportError(e, "エラー", "配列変数の二重宣言です。");
  if (e.vars.arrays.size() >= static_cast<size_t>(kMaxArrays)) {
    reportError(e, "エラー", "配列変数が多すぎます。");
  }
  uint64_t declared = static_cast<uint64_t>(total);
  // The ceiling covers all arrays together, so the totals already declared are added before any
  // memory is taken for this one.
  for (const ArrayRecord& other : e.vars.arrays) declared += static_cast<uint64_t>(other.total);
  if (declared > e.options.limits.arrayElements) tooManyArrayElements(e);
  array.total = total;
  array.data.assign(static_cast<size_t>(total), 0);
  e.vars.arrays.push_back(std::move(array));
}

void numaliasCommand(Engine& e) {
  std::string name(readWord(e));
  expectComma(e);
  int32_t value = readNumber(e);
  if (e.vars.numAliases.size() >= static_cast<size_t>(kMaxAliases)) {
    reportError(e, "エラー", "数字エイリアスが多すぎます。");
  }
  if (e.vars.numAliasIndex.count(name)) reportError(e, "エラー", "数字エイリアス%sが二重定義されています。", name);
  // The list and the index must gain the same entry together; the duplicate check above looks only
  // at the index.
  e.vars.numAliases.emplace_back(name, value);
  e.vars.numAliasIndex.emplace(name, value);
}

void straliasCommand(Engine& e) {
  std::string name(readWord(e));
  expectComma(e);
  std::string value = readString(e);
  if (e.vars.strAliases.size() >= static_cast<size_t>(kMaxAliases)) {
    reportError(e, "エラー", "文字列エイリアスが多すぎます。");
  }
  if (e.vars.strAliasIndex.count(name)) reportError(e, "エラー", "文字列エイリアス%sが二重定義されています。", name);
  // Unlike the numeric index, this one maps a name to its place in the list. It must be filled
  // before the append, while size() is still the new entry's place: with two aliases present, the
  // third gets 2.
  e.vars.strAliasIndex.emplace(name, e.vars.strAliases.size());
  e.vars.strAliases.emplace_back(name, std::move(value));
}

void intlimitCommand(Engine& e) {
  int32_t n = readNumber(e);
  expectComma(e);
  int32_t low = readNumber(e);
  expectComma(e);
  int32_t high = readNumber(e);
  // The number is a plain value here, not a variable read through numericTarget, so its range is
  // checked before it reaches setLimits.
  if (n < 0 || n >= kVariables) {
    reportError(e, "エラー", "intlimitの変数番号" + std::to_string(n) + "は0から4095の範囲にありません。");
  }
  e.vars.setLimits(n, low, high);
}

void versionstrCommand(Engine& e) {
  std::string first = readString(e);
  expectComma(e);
  std::string second = readString(e);
  e.versionLines = {std::move(first), std::move(second)};
}

// A `movN` word must agree with its template argument, because the error messages are built from
// K. Words must be unique across all subsystems' tables, since registration refuses a repeat.
const CommandEntry kCommands[] = {
    {"mov", movCommand},
    {"mov3", movNCommand<3>},
    {"mov4", movNCommand<4>},
    {"mov5", movNCommand<5>},
    {"mov6", movNCommand<6>},
    {"mov7", movNCommand<7>},
    {"mov8", movNCommand<8>},
    {"mov9", movNCommand<9>},
    {"mov10", movNCommand<10>},
    {"movl", movlCommand},
    {"add", addCommand},
    {"sub", subCommand},
    {"mul", mulCommand},
    {"div", divCommand},
    {"mod", modCommand},
    {"inc", incCommand},
    {"dec", decCommand},
    {"rnd", rndCommand},
    {"rnd2", rnd2Command},
    {"itoa", itoaCommand},
    {"atoi", atoiCommand},
    {"len", lenCommand},
    {"mid", midCommand},
    {"cmp", cmpCommand},
    {"dim", dimCommand, true},
    {"numalias", numaliasCommand, true},
    {"stralias", straliasCommand, true},
    {"intlimit", intlimitCommand, true},
    {"versionstr", versionstrCommand, true},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const CommandEntry> variableCommands() { return kCommands; }

}  // namespace tesmark
