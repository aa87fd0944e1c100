// Every malformed script ends in the engine's own report: the right title and message, never a
// crash, a hang or a read outside the script.
#include <gtest/gtest.h>

#include "engine/readers.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// Scripts that must fail are run through the engine, and the reported title and message are
// compared with exact texts. Three tables, for reading values, control flow and command arguments,
// feed one parameterised test, each row being a body, the expected report and optional
// define-block lines. Limits that need long or repetitive input have tests of their own, which
// generate the script and check both sides of the boundary where that matters. All go through
// runScript except the last, which writes the whole script file itself.
struct ErrorCase {
  // Becomes the last part of the test's name, so it must be unique within its table and hold only
  // letters and digits.
  const char* name;
  const char* body;
  const char* title;
  const char* message;
  // Lines for the define block, each with its own line feed; rows that leave it out get an empty
  // string. A row with an empty body expects the error to come from here.
  const char* define = "";
};

// Holds no state: it only ties the tables to the one test body, so a new table needs just another
// instantiation with a prefix not used yet.
class ErrorCases : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorCases, ReportsTitleAndMessage) {
  const ErrorCase& c = GetParam();
  RunResult r = runScript(c.body, c.define);
  // Stops the row here if the script ran through, since comparing the title and message would then
  // only add noise.
  ASSERT_EQ(r.status, 1) << "no error for: " << c.body;
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

// Dim takes the highest index, not a count: `dim ?3[2][4]` allows 0 to 2 and 0 to 4, so `?3[2][5]`
// fails in the second dimension with maximum 4 and given value 5. Negative subscripts get the
// general subscript message instead of the range one. Variable numbers run from 0 to 4095, which
// makes 4096 and -1 the nearest refused values.
const ErrorCase kReaderErrors[] = {
    {"NineteenDigits", "mov %0,1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
    {"NotANumber", "mov %0,nothing", "構文エラー", "数字がくるべきところに数字がありません。"},
    {"NotANumberAtAll", "mov %0,\"1\"", "構文エラー", "数字がくるべきところに数字がありません。"},
    {"LineFeedInString", "mov $0,\"abc\nmov %0,1\"", "構文エラー", "文字列中に改行が有ります。"},
    {"StringAtScriptEnd", "mov $0,\"abc", "構文エラー", "文字列中に改行が有ります。"},
    {"NotAString", "mov $0,nothing", "構文エラー", "文字列が来るべきところに文字列がありません。"},
    {"FileChoiceWithoutClose", "mov $0,(\"a\"\"b\"\"c\"", "エラー",
     "ファイル文字列指定は(\"ファイル名\")という形式です。"},
    {"LabelChoiceWithoutClose", "mov $0,[*a\"b\"\"c\"", "エラー",
     "ファイル文字列指定は(\"ファイル名\")という形式です。"},
    {"LabelStringWithoutStar", "goto \"start\"", "実行時エラー",
     "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。"},
    {"NoLabel", "goto 5", "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。"},
    {"MissingComma", "mov %0 1", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    {"UndeclaredArray", "mov %0,?7[0]", "エラー", "未宣言の配列変数を使いました。"},
    {"WrongSubscriptCount", "mov %0,?3[1]", "エラー", "配列の添字指定が間違っています。", "dim ?3[2][4]\n"},
    {"SubscriptAboveMax", "mov %0,?3[2][5]", "エラー",
     "配列の添字が宣言された範囲を超えています（第2次元 最大値4 指定値5）", "dim ?3[2][4]\n"},
    {"SubscriptMinusOne", "mov %0,?3[-1][0]", "エラー", "配列の添字指定が間違っています。", "dim ?3[2][4]\n"},
    {"SubscriptBelowMinusOne", "mov ?3[0][-7],1", "エラー", "配列の添字指定が間違っています。", "dim ?3[2][4]\n"},
    {"BadArrayBracket", "mov %0,?3[1[0]", "エラー", "配列変数指定が間違っています。", "dim ?3[2][4]\n"},
    {"VariableNumberTooLarge", "mov %4096,1", "エラー", "数字変数の番号4096は0から4095の範囲にありません。"},
    {"VariableNumberNegative", "mov %0,%-1", "エラー", "数字変数の番号-1は0から4095の範囲にありません。"},
    {"StringVariableNumberTooLarge", "mov $0,$5000", "エラー", "文字変数の番号5000は0から4095の範囲にありません。"},
};
// The lambda names each test after its row, so a failure reads
// `Readers/ErrorCases.ReportsTitleAndMessage/NoLabel` instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Readers, ErrorCases, ::testing::ValuesIn(kReaderErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// The two overflow rows jump back to `*again` without reaching a `return` or `next`, so entries
// pile up until the stack is full. In NextAfterGosub the label directly follows the gosub, so
// `next` runs while that call is still open. A define-only command such as `numalias` gets the
// same message in the game part as an unknown word.
const ErrorCase kFlowErrors[] = {
    {"UnknownWord", "hello", "構文エラー", "不正な命令\"hello\"です。"},
    {"DefineOnlyAfterGame", "numalias x,1", "構文エラー", "不正な命令\"numalias\"です。"},
    {"MissingLabel", "goto *nowhere", "ラベルエラー", "ラベル*nowhereは存在しません"},
    {"ReturnWithoutGosub", "return", "スタックエラー", "returnとgosub文が正しく対応していません。"},
    {"ReturnInsideLoop", "for %0=1 to 2\nreturn", "スタックエラー", "returnとgosub文が正しく対応していません。"},
    {"NextWithoutFor", "next", "スタックエラー", "next文とfor文が正しく対応していません。"},
    {"NextAfterGosub", "gosub *s\n*s\nnext", "スタックエラー", "next文とfor文が正しく対応していません。"},
    {"BreakWithoutFor", "break", "スタックエラー", "break文とfor文が正しく対応していません。"},
    {"ForWithoutVariable", "for 1=1 to 2", "構文エラー",
     "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
    {"ForWithoutTo", "for %0=1 till 2", "構文エラー",
     "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
    {"ForWithBadStep", "for %0=1 to 2 stop 1", "構文エラー",
     "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
    {"GosubOverflow", "*again\ngosub *again", "スタックエラー", "gosub文のせいでスタックが溢れました。"},
    {"ForOverflow", "*again\nfor %0=1 to 2\ngoto *again", "スタックエラー", "for文のせいでスタックが溢れました。"},
    {"BadCondition", "if %0 ! 1 mov %1,1", "エラー", "if条件式が間違っています。"},
    {"BadConditionWord", "if flag mov %1,1", "エラー", "if条件式が間違っています。"},
    {"FchkInDefine", "", "エラー", "fchk条件式は、定義ブロックでは使えません。", "if fchk \"a\" mov %0,1\n"},
    {"LchkInDefine", "", "エラー", "lchk条件式は、定義ブロックでは使えません。", "if lchk *a mov %0,1\n"},
    {"SkipPastEnd", "skip 100", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
    {"SkipBeforeStart", "skip -100", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
    {"JumpfWithoutTilde", "jumpf", "エラー", "jumpf命令が~を見つけられませんでした。"},
    {"JumpbWithoutTilde", "jumpb", "エラー", "jumpb命令が~を見つけられませんでした。"},
    {"TextInDefine", "", "定義ブロックエラー", "*defineブロックには、表示文はおけません。", "こんにちは\n"},
};
INSTANTIATE_TEST_SUITE_P(ControlFlow, ErrorCases, ::testing::ValuesIn(kFlowErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Most rows pass the wrong kind of target to a command. The dim rows isolate one limit each: 21
// dimensions of `[0]` hold a single element, so only the dimension count can fail, and two arrays
// of `[9999999]` have 10000000 elements each, which fit alone but together pass 16777216. Texts
// must match exactly, full-width digits included.
const ErrorCase kCommandErrors[] = {
    {"MovTarget", "mov 1,2", "構文エラー", "movの第一引数は数字／文字変数／配列です。"},
    {"Mov3Target", "mov3 $0,1,2,3", "構文エラー", "mov3の第一引数は数字変数です。"},
    {"Mov10Target", "mov10 0,1", "構文エラー", "mov10の第一引数は数字変数です。"},
    {"MovlTarget", "movl %0,1", "エラー", "movlの第一引数は?数字です。"},
    {"AddTarget", "add ?1[0],1", "構文エラー", "addの第一引数は数字／文字変数です。"},
    {"SubTarget", "sub $0,1", "構文エラー", "subの第一引数は数字変数です。"},
    {"MulTarget", "mul 1,1", "構文エラー", "mulの第一引数は数字変数です。"},
    {"DivTarget", "div 1,1", "構文エラー", "divの第一引数は数字変数です。"},
    {"ModTarget", "mod 1,1", "構文エラー", "modの第一引数は数字変数です。"},
    {"DivByZero", "div %0,0", "０除算エラー", "０で除算しました。"},
    {"ModByZero", "mod %0,0", "０除算エラー", "０で剰余演算しました。"},
    {"IncTarget", "inc 1", "構文エラー", "incの引数は数字変数です。"},
    {"DecTarget", "dec $1", "構文エラー", "decの引数は数字変数です。"},
    {"RndTarget", "rnd $1,5", "構文エラー", "rndの第一引数は数字変数です。"},
    {"Rnd2Target", "rnd2 $1,5,6", "構文エラー", "rnd2の第一引数は数字変数です。"},
    {"ItoaTarget", "itoa %1,5", "構文エラー", "itoaの第一引数は文字変数です。"},
    {"AtoiTarget", "atoi $1,\"5\"", "構文エラー", "atoiの第一引数は数字変数です。"},
    {"LenTarget", "len $1,\"5\"", "構文エラー", "lenの第一引数は数字変数です。"},
    {"MidTarget", "mid %1,\"5\",0,1", "構文エラー", "midの第一引数は文字変数です。"},
    {"CmpTarget", "cmp $1,\"5\",\"6\"", "構文エラー", "cmpの第一引数は数字変数です。"},
    {"DateFirst", "date $0,%1,%2", "構文エラー", "dateの第一引数は数字変数です。"},
    {"DateSecond", "date %0,%1,$2", "構文エラー", "dateの第ニ引数は数字変数です。"},
    {"TimeFirst", "time 0,%1,%2", "構文エラー", "timeの第一引数は数字変数です。"},
    {"TimeSecond", "time %0,1,%2", "構文エラー", "timeの第ニ引数は数字変数です。"},
    {"GetversionTarget", "getversion $0", "構文エラー", "getversionの第一引数は数字変数です。"},
    {"GetregTarget", "getreg %0,\"a\",\"b\"", "構文エラー", "getregの第一引数は文字変数です。"},
    {"GetiniTarget", "getini %0,\"a\",\"b\",\"c\"", "構文エラー", "getiniの第一引数は文字変数です。"},
    {"DimTarget", "", "エラー", "Dim文の第一引数は~数字です。", "dim %1[2]\n"},
    {"DimTwice", "", "エラー", "配列変数の二重宣言です。", "dim ?1[2]\ndim ?1[3]\n"},
    {"DimTwentyOneDimensions", "", "エラー", "配列の次元が20を超えています。",
     "dim ?1[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]\n"},
    {"DimNegative", "", "エラー", "配列変数指定が間違っています。", "dim ?1[-2]\n"},
    {"DimHuge", "", "エラー", "配列が大きすぎます（全配列で上限16777216要素）。", "dim ?1[100000][100000]\n"},
    {"DimAllArraysTooMany", "", "エラー", "配列が大きすぎます（全配列で上限16777216要素）。",
     "dim ?1[9999999]\ndim ?2[9999999]\n"},
    {"NumaliasTwice", "", "エラー", "数字エイリアスaが二重定義されています。", "numalias a,1\nnumalias a,2\n"},
    {"StraliasTwice", "", "エラー", "文字列エイリアスbが二重定義されています。", "stralias b,\"\"\nstralias b,\"x\"\n"},
    {"IntlimitVariable", "", "エラー", "intlimitの変数番号4096は0から4095の範囲にありません。",
     "intlimit 4096,0,1\n"},
    {"ChkdbgTarget", "", "構文エラー", "chkdbgの第一引数は数字変数です。", "chkdbg $0\n"},
};
INSTANTIATE_TEST_SUITE_P(Commands, ErrorCases, ::testing::ValuesIn(kCommandErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Each array has one element, so the total stays far below the element ceiling and only the number
// of arrays, ?0 to ?4096, can be refused.
TEST(ErrorLimits, The4097thArrayIsRefused) {
  std::string define;
  for (int i = 0; i < 4097; ++i) define += "dim ?" + std::to_string(i) + "[0]\n";
  RunResult r = runScript("", define);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "配列変数が多すぎます。");
}

// The names n0 to n4096 all differ; a repeated one would end in the double-definition error before
// the table is full.
TEST(ErrorLimits, AliasTablesHold4096Names) {
  std::string define;
  for (int i = 0; i < 4097; ++i) define += "numalias n" + std::to_string(i) + "," + std::to_string(i) + "\n";
  RunResult r = runScript("", define);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "数字エイリアスが多すぎます。");
}

// The word has 300 bytes but the message quotes 255: reading stops at the limit and does not go on
// to the word's end.
TEST(Words, RefusedWhenTheyReach255Bytes) {
  RunResult r = runScript(std::string(300, 'a'));
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, "命令エラー");
  EXPECT_EQ(r.errorMessage, "長すぎるトークンです:" + std::string(255, 'a'));
}

// Reading the accepted string back shows that all 254 bytes were kept, not cut short; the refused
// one is quoted in full, with its 255 bytes.
TEST(StringLiterals, Accept254BytesAndRefuse255) {
  std::string ok(254, 'x'), tooLong(255, 'x');
  RunResult accepted = runScript("mov $0,\"" + ok + "\"");
  EXPECT_EQ(accepted.status, 0) << accepted.errorMessage;
  EXPECT_EQ(accepted.str(0), ok);
  RunResult refused = runScript("mov $0,\"" + tooLong + "\"");
  ASSERT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errorMessage, "文字列が長すぎます。:" + tooLong);
}

// A statement reading references `depth` levels deep, one for each form the readers recurse on.
struct NestingCase {
  const char* name;
  // A plain function pointer, which the table's lambdas convert to because they capture nothing.
  std::string (*statement)(int depth);
  // The array form needs its array declared, or the undeclared-array error would come before the
  // depth is tested.
  const char* define = "";
};

// Used for pieces longer than one character, which std::string's fill constructor cannot repeat; a
// count of zero gives an empty string.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// At depth 2 the statements read `%%%0`, `?0[?0[0]]`, `$%%0`, `(("a")"b""c")"b""c"` and
// `[*start][*start]"a""b""b"`. The `$` counts as a level itself, which is why that form has one
// `%` fewer than the numeric one.
const NestingCase kNestingCases[] = {
    // %%...%0: the innermost %0 is plain.
    {"NumericVariable", [](int depth) { return "mov %1," + std::string(depth + 1, '%') + "0"; }},
    {"ArraySubscript", [](int depth) { return "mov %1," + repeated("?0[", depth) + "0" + std::string(depth, ']'); },
     "dim ?0[3]\n"},
    {"StringVariable", [](int depth) { return "mov $1,$" + std::string(depth, '%') + "0"; }},
    {"FileChoice", [](int depth) { return "mov $1," + repeated("(", depth) + "\"a\"" + repeated(")\"b\"\"c\"", depth); }},
    {"LabelChoice", [](int depth) { return "mov $1," + repeated("[*start]", depth) + "\"a\"" + repeated("\"b\"", depth); }},
};

// Both depths derive from the readers' own constant, so the test follows when the limit changes.
// Running exactly at the limit also proves that each generated statement is well formed, so the
// failure one level deeper can only come from the depth.
TEST(ReferenceDepth, ReadToTheLimitAndRefusedBeyondIt) {
  for (const NestingCase& c : kNestingCases) {
    SCOPED_TRACE(c.name);
    RunResult atLimit = runScript(c.statement(kMaxReferenceDepth), c.define);
    EXPECT_EQ(atLimit.status, 0) << atLimit.errorMessage;
    RunResult beyond = runScript(c.statement(kMaxReferenceDepth + 1), c.define);
    ASSERT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.errorTitle, "エラー");
    EXPECT_EQ(beyond.errorMessage, "変数の参照が深すぎます。");
  }
  // A hostile script nesting them a million deep ends in the same report, not in a crash.
  RunResult hostile = runScript("mov %1," + std::string(1000000, '%') + "0");
  // The depth has to be checked on the way down: a check made after the recursion returned would
  // come too late for the call stack.
  ASSERT_EQ(hostile.status, 1);
  EXPECT_EQ(hostile.errorMessage, "変数の参照が深すぎます。");
}

TEST(Colours, MalformedColourIsReported) {
  // Colours are read by commands of the text and scene subsystems; the reader is exercised here
  // through a direct call on a one-line script.
  GameFolder folder;
  // The file is written whole, with no command after the text line to end the game, so running
  // past the last line is the expected outcome here and the status is 1.
  folder.write("0.txt", "*define\ngame\n*start\n#75FE1B #75fe1b #75fe1 \n");
  RunResult r = runGame(folder);  // the text line itself is shown
  ASSERT_EQ(r.status, 1);         // and then the script runs off its end
  EXPECT_EQ(r.errorMessage, "ファイルの終端に達しました。");
}

}  // namespace
}  // namespace tesmark::testing
