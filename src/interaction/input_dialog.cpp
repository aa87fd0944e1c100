/*
 * Reads the arguments of the three input commands into the engine's one shared InputDialogState,
 * runs the platform dialog from it and stores the result in a script variable. The state's text is
 * Shift-JIS while the dialog works in UTF-8, so runInputDialog converts on the way in and
 * answerBytes on the way out. Since the state outlives a call, each caller must set the fields it
 * depends on before running the dialog.
 */
#include "interaction/input_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"

namespace tesmark {
namespace {

constexpr size_t kMaxAnswer = 255;

// The answer field's text as the engine keeps it: Shift-JIS, cut to 255 bytes without
// splitting a double-byte character.
std::string answerBytes(const std::string& utf8) {
  std::string s = platform::utf8ToSjis(utf8);
  if (s.size() <= kMaxAnswer) return s;
  size_t cut = 0;
  // Steps by whole characters: after 254 single bytes, a double-byte character would end at 256,
  // so the loop stops and keeps 254.
  while (cut < s.size()) {
    const size_t step = isLeadByte(static_cast<uint8_t>(s[cut])) ? 2 : 1;
    if (cut + step > kMaxAnswer) break;
    cut += step;
  }
  s.resize(cut);
  return s;
}

// A text command whose length argument reads as -1 therefore gets the number form too.
bool numberForm(const InputDialogState& s) { return s.maxLength == -1; }

// The size arguments after the fixed ones: a comma, then four numbers.
void readSizes(Engine& e, InputDialogState& s) {
  s.customSize = peekArgument(e) == ',';
  if (!s.customSize) return;
  expectComma(e);
  int32_t n[4];
  readNumbers(e, n);
  s.dialogWidth = n[0];
  s.dialogHeight = n[1];
  s.editWidth = n[2];
  s.editHeight = n[3];
}

void textInput(Engine& e, bool withDefault, std::string_view wrongTarget) {
  InputDialogState& s = *e.inputDialog;
  const int variable = stringTarget(e, wrongTarget);
  expectComma(e);
  s.answer = readString(e);
  // A default left over from an earlier command would make the dialog cancellable.
  s.defaultText.clear();
  if (withDefault) {
    expectComma(e);
    s.defaultText = readString(e);
  }
  expectComma(e);
  s.maxLength = readNumber(e);
  expectComma(e);
  s.fullWidthOnly = readNumber(e);
  readSizes(e, s);
  runInputDialog(e);
  e.vars.str[variable] = s.answer;
}

void inputCommand(Engine& e) { textInput(e, true, "inputの第一引数は文字変数です。"); }
void inputstrCommand(Engine& e) { textInput(e, false, "inputstrの第一引数は文字変数です。"); }

void inputnumCommand(Engine& e) {
  InputDialogState& s = *e.inputDialog;
  const int variable = numericTarget(e, "inputnumの第一引数は数字変数です。");
  expectComma(e);
  s.answer = readString(e);
  s.defaultText.clear();
  s.maxLength = -1;
  s.fullWidthOnly = 0;
  readSizes(e, s);
  runInputDialog(e);
  e.vars.num[variable] = static_cast<int32_t>(std::atoi(s.answer.c_str()));  // no limits applied
}

const CommandEntry kCommands[] = {
    {"input", inputCommand, false, "-*"},
    {"inputstr", inputstrCommand, false, "-*"},
    {"inputnum", inputnumCommand, false, "-*"},
};

}  // namespace

std::span<const CommandEntry> inputDialogCommands() { return kCommands; }

std::string inputRefusal(const InputDialogState& s, const std::string& a) {
  if (numberForm(s)) {
    // An empty answer and a lone "-" both pass; atoi then turns either into 0.
    for (size_t i = 0; i < a.size(); ++i) {
      const bool sign = i == 0 && a[i] == '-';
      if (!sign && !isDigit(static_cast<uint8_t>(a[i]))) return "数値を入力してください。";
    }
    return {};
  }
  if (a.empty()) return "文字列を入力してください。";
  // The cast makes a negative limit huge: -2 becomes 4294967294, which no answer exceeds. A limit
  // of 0 refuses every answer that gets this far.
  if (a.size() > static_cast<uint32_t>(s.maxLength)) return "文字列が長すぎます。";
  if (s.fullWidthOnly) {
    // Steps of two stay aligned because each character passed so far was double-byte.
    for (size_t i = 0; i < a.size(); i += 2) {
      if (!isLeadByte(static_cast<uint8_t>(a[i]))) return "全て全角文字で入力してください。";
    }
  }
  return {};
}

void runInputDialog(Engine& e) {
  InputDialogState& s = *e.inputDialog;
  platform::InputDialog d;
  d.captionUtf8 = numberForm(s) ? "数値入力" : "文字列入力";
  d.promptUtf8 = platform::sjisToUtf8(s.answer);
  d.defaultTextUtf8 = platform::sjisToUtf8(s.defaultText);
  d.cancelAllowed = !s.defaultText.empty();
  if (s.customSize) {
    d.widthPt = s.dialogWidth;
    d.heightPt = s.dialogHeight;
    d.fieldWidthPt = s.editWidth;
    d.fieldHeightPt = s.editHeight;
  }
  // Checks the same cut bytes that are stored below, so the length test never sees more than 255
  // bytes.
  d.refusal = [&s](const std::string& utf8) { return inputRefusal(s, answerBytes(utf8)); };
  const std::optional<std::string> answer = e.platform.dialogs().inputText(d);
  // No value means the dialog was cancelled; the default is then taken as it stands, without the
  // checks or the cut.
  s.answer = answer ? answerBytes(*answer) : s.defaultText;
}

int32_t askNumber(Engine& e) {
  InputDialogState& s = *e.inputDialog;
  s.maxLength = -1;
  s.fullWidthOnly = 0;
  s.defaultText.clear();
  runInputDialog(e);  // the prompt is whatever `answer` holds: after the first call, its answer
  return static_cast<int32_t>(std::atoi(s.answer.c_str()));
}

}  // namespace tesmark
