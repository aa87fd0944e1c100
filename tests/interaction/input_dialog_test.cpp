// The input dialogs headless: answers from the events file, the dialog's checks and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "interaction/input_dialog.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// "0 answer A" lines, one per answer, all there when the dialog opens.
std::string answers(std::initializer_list<const char*> texts) {
  std::string events;
  for (const char* t : texts) events += std::string("0 answer ") + t + "\n";
  return events;
}

struct Case {
  const char* name;
  const char* command;
  std::initializer_list<const char*> answers;
  const char* stored;         // the variable's value after the dialog (UTF-8 text or number)
  const char* refusals = "";  // what the refused answers printed, caption and text per refusal
};

TEST(InputDialogs, AnswersAreCheckedAndTheFirstThatPassesIsStored) {
  const Case cases[] = {
      {"number: empty passes as 0", "inputnum %1,\"数は？\"", {}, "0"},
      {"number: a minus alone is 0", "inputnum %1,\"数は？\"", {"-"}, "0"},
      {"number: negative", "inputnum %1,\"数は？\"", {"-123"}, "-123"},
      {"number: refused forms", "inputnum %1,\"数は？\"", {"1-2", "+5", "5a", "１２", "42"}, "42",
       "数値入力\n数値を入力してください。\n数値入力\n数値を入力してください。\n"
       "数値入力\n数値を入力してください。\n数値入力\n数値を入力してください。\n"},
      {"number: not limited", "inputnum %1,\"数は？\"", {"99"}, "99"},
      {"text: empty refused", "inputstr $1,\"名前\",10,0", {"ok", "太郎"}, "太郎",
       "文字列入力\n文字列を入力してください。\n"},
      {"text: four bytes fit", "inputstr $1,\"名前\",4,0", {"あいう", "あい"}, "あい",
       "文字列入力\n文字列が長すぎます。\n"},
      {"text: full width only", "inputstr $1,\"名前\",10,1", {"あa", "aあ", "ｱい", "あい"}, "あい",
       "文字列入力\n全て全角文字で入力してください。\n文字列入力\n全て全角文字で入力してください。\n"
       "文字列入力\n全て全角文字で入力してください。\n"},
      {"text: maximum -1 is the number form", "inputstr $1,\"数\",-1,0", {"abc", "12"}, "12",
       "数値入力\n数値を入力してください。\n"},
      {"text: another negative maximum sets no limit", "inputstr $1,\"名前\",-2,0",
       {"abcdefghijklmnopqrstuvwxyz"}, "abcdefghijklmnopqrstuvwxyz"},
      {"default: taken with ok or no answer", "input $1,\"名前\",\"勇者\",10,0", {}, "勇者"},
      {"default: Esc takes it", "input $1,\"名前\",\"勇者\",10,0", {"cancel"}, "勇者"},
      {"no default: Esc does nothing", "inputstr $1,\"名前\",10,0", {"cancel", "花子"}, "花子"},
      {"sizes are read and the answer stored", "input $1,\"名前\",\"\",10,0,200,60,150,16", {"x"}, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    RunResult r = runScriptHeadless(std::string(c.command) + "\n", answers(c.answers), "intlimit 1,0,10\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.refusals);
    ASSERT_EQ(r.status, 0) << r.errorReport;
    const bool number = std::string(c.command).find("inputnum") != std::string::npos;
    if (number) {
      EXPECT_EQ(std::to_string(r.num(1)), c.stored);
    } else {
      EXPECT_EQ(r.str(1), c.stored);
    }
  }
}

TEST(InputDialogs, ARefusedAnswerWaitsForTheNextOneAndEndsAtTheClockLimit) {
  // The dialog stays open: the next answer comes at 3000 ms, and the game goes on from there.
  ::testing::internal::CaptureStderr();
  RunResult later = runScriptHeadless("inputstr $1,\"名前\",10,0\n", "3000 answer 次郎\n");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.str(1), "次郎");
  EXPECT_GE(later.headless->ticks(), 3000u);

  // No answer ever passes: the run ends at the clock limit, not in a loop.
  ::testing::internal::CaptureStderr();
  RunResult never = runScriptHeadless("inputstr $1,\"名前\",10,0\n", "", "", 5000);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(never.status, 3);
}

TEST(InputDialogs, TheFirstArgumentMustBeAVariableOfTheRightKind) {
  const struct {
    const char* command;
    const char* message;
  } cases[] = {
      {"input %1,\"a\",\"b\",10,0", "inputの第一引数は文字変数です。"},
      {"inputstr %1,\"a\",10,0", "inputstrの第一引数は文字変数です。"},
      {"inputnum $1,\"a\"", "inputnumの第一引数は数字変数です。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    RunResult r = runScriptHeadless(std::string(c.command) + "\n", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errorTitle, "構文エラー");
    EXPECT_EQ(r.errorMessage, c.message);
  }
}

TEST(InputDialogs, RefusalsCountBytesOfShiftJis) {
  InputDialogState s;
  s.maxLength = 4;
  EXPECT_EQ(inputRefusal(s, "\x82\xa0\x82\xa2"), "");  // あい
  EXPECT_EQ(inputRefusal(s, "\x82\xa0\x82\xa2\x82\xa4"), "文字列が長すぎます。");
  s.maxLength = -1;  // the number form: a leading blank is no digit
  EXPECT_EQ(inputRefusal(s, " 5"), "数値を入力してください。");
  s.maxLength = 0;  // every answer is too long or empty
  EXPECT_EQ(inputRefusal(s, "a"), "文字列が長すぎます。");
}

}  // namespace
}  // namespace tesmark::testing
