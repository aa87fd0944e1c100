/*
 * Takes arguments out of the script text at the shared script position and moves that position on
 * as it reads. The inline fast forms, readNumber and readVariableNumber, come here with the
 * position still unmoved, so each form is read again from its first byte. Numbers, strings, labels
 * and array elements may contain one another, so these readers call each other recursively and
 * ReferenceLevel bounds the depth. A failed check goes to reportError, which does not come back,
 * so the code after a check relies on it.
 */
#include "engine/readers.h"

#include <array>

#include "engine/engine.h"
#include "persist/save_state.h"
#include "engine/errors.h"

namespace tesmark {
namespace {

constexpr int kMaxWord = 255;
constexpr int kMaxString = 255;
// Eighteen digits stay below 10^18, so the 64-bit sum in readDigits and parseDecimal cannot
// overflow before it is cut to 32 bits.
constexpr int kMaxDigits = 18;

// Each byte's lower-case form when it may continue a word (letters, digits, '_'), else 0.
constexpr std::array<uint8_t, 256> kWordByte = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 'a');
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<uint8_t>(c);
  t['_'] = '_';
  return t;
}();

inline uint8_t* buf(Engine& e) { return e.script.buffer.get(); }

// One level of references while a reference that may hold others is read.
class ReferenceLevel {
 public:
  explicit ReferenceLevel(Engine& e) : depth_(e.referenceDepth) {
    // The check stands before the increment because a constructor left by an exception gets no
    // destructor call, and a raised count would then never be lowered.
    if (depth_ >= kMaxReferenceDepth) reportError(e, "エラー", "変数の参照が深すぎます。");
    ++depth_;
  }
  ~ReferenceLevel() { --depth_; }
  ReferenceLevel(const ReferenceLevel&) = delete;
  ReferenceLevel& operator=(const ReferenceLevel&) = delete;

 private:
  int& depth_;
};

// Keeps the low 32 bits of the value: 4294967297 gives 1. Negating as unsigned lets -2147483648
// come out exactly, where negating a signed int would overflow. With no digit at the position the
// result is 0 and nothing is consumed.
int32_t readDigits(Engine& e, bool negative) {
  uint8_t* b = buf(e);
  int& pos = e.script.position;
  uint64_t value = 0;
  int digits = 0;
  while (isDigit(b[pos])) {
    if (++digits > kMaxDigits) {
      std::string text(reinterpret_cast<char*>(b + pos - kMaxDigits), kMaxDigits + 1);
      reportError(e, "構文エラー", "数字が長すぎます。:%s", text);
    }
    value = value * 10 + (b[pos] - '0');
    ++pos;
  }
  uint32_t wrapped = static_cast<uint32_t>(value);
  if (negative) wrapped = 0u - wrapped;
  return static_cast<int32_t>(wrapped);
}

// Stores one more subscript; more than 20 are counted but not stored.
struct Subscripts {
  int32_t values[kMaxDimensions];
  int count = 0;
};

// Each subscript goes through readNumber, so it may itself be a variable or an array element.
// Surplus subscripts still raise the count, which lets readArrayElement see the mismatch. A blank
// after ']' ends the list, since the next '[' must follow directly.
Subscripts readSubscripts(Engine& e) {
  Subscripts subs;
  uint8_t* b = buf(e);
  while (b[e.script.position] == '[') {
    ++e.script.position;
    int32_t v = readNumber(e);
    skipBlanks(e);
    if (b[e.script.position] != ']') reportError(e, "エラー", "配列変数指定が間違っています。");
    ++e.script.position;
    if (subs.count < kMaxDimensions) subs.values[subs.count] = v;
    ++subs.count;
  }
  return subs;
}

std::string readQuoted(Engine& e) {
  uint8_t* b = buf(e);
  int& pos = e.script.position;
  ++pos;  // opening quote
  int start = pos;
  // Searching byte by byte does not split two-byte characters: a Shift_JIS second byte is 0x40 or
  // higher, so it is never a quote or a line feed.
  while (b[pos] != '"') {
    if (b[pos] == '\n' || b[pos] == 0) reportError(e, "構文エラー", "文字列中に改行が有ります。");
    ++pos;
    // A literal of 255 bytes or more is refused, closing quote or not.
    if (pos - start >= kMaxString) {
      reportError(e, "構文エラー", "文字列が長すぎます。:%s",
                  std::string_view(reinterpret_cast<char*>(b + start), pos - start));
    }
  }
  std::string s(reinterpret_cast<char*>(b + start), pos - start);
  ++pos;
  skipBlanks(e);
  return s;
}

void requireClose(Engine& e, uint8_t close) {
  if (buf(e)[e.script.position] != close) {
    reportError(e, "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
  }
  ++e.script.position;
}

}  // namespace

// The zero that ends the script is neither a blank nor a line feed, so the loop stops there.
void skipBlanksAndLines(Engine& e) {
  uint8_t* b = buf(e);
  int& pos = e.script.position;
  while (isBlank(b[pos]) || b[pos] == '\n') ++pos;
}

std::string_view readWord(Engine& e) {
  uint32_t hash;
  return readWord(e, hash);
}

// Works on a local position and stores it at the end. If the first byte cannot start a word, the
// result is empty, the hash is the bare seed and only blanks are consumed; callers see this as a
// failed lookup.
std::string_view readWord(Engine& e, uint32_t& hash) {
  uint8_t* b = buf(e);
  int pos = e.script.position;
  while (isBlank(b[pos])) ++pos;
  char* out = e.wordBuffer.data();
  int len = 0;
  uint32_t h = kWordHashSeed;
  if (isWordStart(b[pos])) {
    for (;;) {
      uint8_t c = kWordByte[b[pos]];
      if (!c) break;
      out[len++] = static_cast<char>(c);
      h = wordHashStep(h, c);
      ++pos;
      if (len >= kMaxWord) {
        // Stored before the report, which would otherwise still find the position before the word.
        e.script.position = pos;
        reportError(e, "命令エラー", "長すぎるトークンです:%s", std::string_view(out, len));
      }
    }
  }
  out[len] = 0;
  while (isBlank(b[pos])) ++pos;
  e.script.position = pos;
  hash = h;
  return std::string_view(out, len);
}

int32_t readNumberInFull(Engine& e) {
  uint8_t* b = buf(e);
  int& pos = e.script.position;
  while (isBlank(b[pos])) ++pos;
  uint8_t c = b[pos];
  if (c == '%') {
    const ReferenceLevel level(e);
    // The variable number may be a reference too: for %%0 with variable 0 holding 5, the inner %0
    // gives 5 and the result is variable 5.
    return e.vars.num[readVariableNumber(e, '%')];
  }
  if (c == '?') {
    const ReferenceLevel level(e);
    return *readArrayElement(e);
  }
  if (isDigit(c) || c == '+' || c == '-') {
    bool negative = c == '-';
    if (c == '+' || c == '-') ++pos;
    int32_t v = readDigits(e, negative);
    skipBlanks(e);
    return v;
  }
  std::string_view word = readWord(e);
  auto it = e.vars.numAliasIndex.find(word);
  if (it == e.vars.numAliasIndex.end()) {
    reportError(e, "構文エラー", "数字がくるべきところに数字がありません。");
  }
  return it->second;
}

// Expects the position on the kind byte, which it steps over unchecked. The number comes from
// readNumber and can be negative through a variable, hence the lower bound.
int32_t readVariableNumberInFull(Engine& e, char kind) {
  ++e.script.position;  // kind
  const int32_t n = readNumber(e);
  if (n < 0 || n >= kVariables) {
    std::string msg = std::string(kind == '%' ? "数字" : "文字") + "変数の番号" + std::to_string(n) +
                      "は0から4095の範囲にありません。";
    reportError(e, "エラー", msg);
  }
  skipBlanks(e);
  return n;
}

std::string readString(Engine& e) {
  skipBlanks(e);
  uint8_t* b = buf(e);
  int& pos = e.script.position;
  switch (b[pos]) {
    case '"':
      return readQuoted(e);
    case '$': {
      const ReferenceLevel level(e);
      return e.vars.str[readVariableNumber(e, '$')];
    }
    // Both alternatives are read whichever is chosen, so the position ends after the whole choice.
    // The level is held throughout, so choices nested in either alternative count towards the
    // depth.
    case '(': {
      const ReferenceLevel level(e);
      ++pos;
      std::string file = readString(e);
      requireClose(e, ')');
      std::string first = readString(e);
      std::string second = readString(e);
      return e.logs.files.contains(file) ? first : second;
    }
    case '[': {
      const ReferenceLevel level(e);
      ++pos;
      std::string label = readLabel(e);
      requireClose(e, ']');
      std::string first = readString(e);
      std::string second = readString(e);
      return e.logs.labels.contains(label) ? first : second;
    }
    default: {
      std::string_view word = readWord(e);
      auto it = e.vars.strAliasIndex.find(word);
      if (it == e.vars.strAliasIndex.end()) {
        reportError(e, "構文エラー", "文字列が来るべきところに文字列がありません。");
      }
      std::string value = e.vars.strAliases[it->second].second;
      skipBlanks(e);
      return value;
    }
  }
}

std::string readLabel(Engine& e) {
  skipBlanks(e);
  uint8_t c = buf(e)[e.script.position];
  if (c == '*') {
    ++e.script.position;
    // Copied because the view points into the word buffer, which the next readWord overwrites.
    return std::string(readWord(e));
  }
  if (c == '"' || c == '$') {
    std::string text = readString(e);
    if (text.empty() || text[0] != '*') {
      reportError(e, "実行時エラー",
                  "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
    }
    return text.substr(1);
  }
  reportError(e, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
}

uint32_t readColour(Engine& e, int textPos) {
  // A bad byte (the terminating zero included) stops the loop with an error, so the reader
  // never looks past the end of the script.
  const uint8_t* b = buf(e);
  uint32_t value = 0;
  for (int i = 0; i < 6; ++i) {
    uint8_t c = b[textPos + i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else {
      reportError(e, "構文エラー",
                  "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    }
    // The first digit ends up highest: 75fe1b becomes 0x75FE1B.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

void readNumbers(Engine& e, std::span<int32_t> out) {
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0) expectComma(e);
    out[i] = readNumber(e);
  }
}

void reportMissingComma(Engine& e) { reportError(e, "構文エラー", "コンマが必要なところにコンマが有りません。"); }

// The number is passed to noteStringWrite here, before the caller has had a chance to write the
// variable.
int readStringVariableNumber(Engine& e) {
  skipBlanks(e);
  const int n = readVariableNumber(e, '$');  // the '$' checked by the caller
  noteStringWrite(*e.saveState, n);
  return n;
}

int stringTarget(Engine& e, std::string_view message) {
  if (peekArgument(e) != '$') reportError(e, "構文エラー", message);
  return readStringVariableNumber(e);
}

// The pointer leads into the array's own storage and holds only while that storage stays in place.
// Unlike the variable-number readers for writing, this one notes no write.
int32_t* readArrayElement(Engine& e, bool oneFewer, ArrayRecord** arrayOut) {
  skipBlanks(e);
  ++e.script.position;  // '?'
  int32_t number = readNumber(e);
  skipBlanks(e);
  Subscripts subs = readSubscripts(e);
  ArrayRecord* array = e.vars.findArray(number);
  if (!array) reportError(e, "エラー", "未宣言の配列変数を使いました。");
  int wanted = array->dimensions - (oneFewer ? 1 : 0);
  if (subs.count != wanted || wanted < 0) reportError(e, "エラー", "配列の添字指定が間違っています。");
  int64_t index = 0;
  for (int d = 0; d < array->dimensions; ++d) {
    int32_t s = d < subs.count ? subs.values[d] : 0;
    if (s > array->max[d]) {
      std::string msg = "配列の添字が宣言された範囲を超えています（第" + std::to_string(d + 1) +
                        "次元 最大値" + std::to_string(array->max[d]) + " 指定値" +
                        std::to_string(s) + "）";
      reportError(e, "エラー", msg);
    }
    // -1 is the engine's own error; anything lower would leave the array, so it is refused too.
    if (s < 0) reportError(e, "エラー", "配列の添字指定が間違っています。");
    // max holds the highest subscript, so a dimension has max + 1 elements and the last one varies
    // fastest. With maxima 2 and 3, [1][2] gives 1 * 4 + 2 = 6; with oneFewer, [1] takes 0 for the
    // missing subscript and gives 4, the start of that row.
    index = index * (static_cast<int64_t>(array->max[d]) + 1) + s;
  }
  if (arrayOut) *arrayOut = array;
  return array->data.data() + index;
}

// Moves the caller's pointer to the first byte that is not a digit, so the text must end in one,
// such as its terminating zero. Without digits it gives 0 and the pointer stays.
int32_t parseDecimal(Engine& e, const char*& text) {
  uint64_t value = 0;
  int digits = 0;
  const char* start = text;
  while (*text >= '0' && *text <= '9') {
    if (++digits > kMaxDigits) {
      reportError(e, "構文エラー", "数字が長すぎます。:%s", std::string_view(start, text - start + 1));
    }
    value = value * 10 + (*text - '0');
    ++text;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace tesmark
