// Text lines as the run loop assembles them, labels as the scan finds them, and the define block.
#include <gtest/gtest.h>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// One row of kLines. name becomes the suffix of the test's name, body is the script text, lines
// holds the text lines the run must yield, and define, empty unless a row gives it, is script for
// the define block.
struct LineCase {
  const char* name;
  const char* body;
  std::vector<std::string> lines;
  const char* define = "";
};

class TextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLines, AreAssembledAsShown) {
  const LineCase& c = GetParam();
  RunResult r = runScript(c.body, c.define);
  ASSERT_EQ(r.status, 0) << r.errorTitle << "\n" << r.errorReport;
  EXPECT_EQ(r.lines, c.lines);
}

// %0 holding -25 appears as －２５, sign included. Text substituted from a string variable is not
// scanned again: $2 brings in "%0と$1", and those two stay as they are.
const LineCase kLines[] = {
    {"NegativeNumberInFullWidth", "mov %0,-25\nこんにちは%0", {"こんにちは－２５"}},
    {"ZeroInFullWidth", "こんにちは%0", {"こんにちは０"}},
    {"ArrayElement", "mov ?1[1],107\n値は?1[1]です", {"値は１０７です"}, "dim ?1[2]\n"},
    {"StringVariableCopiedWhole", "mov $2,\"%0と$1\"\n「$2」", {"「%0と$1」"}},
    {"InTextCommandKeepsItsVariable", "待って!s%3ね", {"待って!s%3ね"}},
    {"SeparatorsAreTextInsideALine", "あ:い;う*え~お", {"あ:い;う*え~お"}},
    {"SecondByteNeverInterpreted", "\xe5\x99\x82\xe3\x80\x80ソ\xe8\xa1\xa8", {"噂　ソ表"}},
    {"ClickMarksStayInTheLine", "autoclick 1\n一行目@二行目\\", {"一行目@二行目\\"}},
};
// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(Run, TextLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLines, SecondBytesThatLookLikeMarksAreCopied) {
  // 0x81 0x40 is the ideographic space; 0x83 0x5C is ソ, whose second byte is '\'; 0x95 0x40
  // has '@' as its second byte. None of them may end or split the line.
  GameFolder game;
  game.write("0.txt", std::string("*define\ngame\n*start\n\x81\x40\x83\x5C\x95\x40%0\nend\n"), true);
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  ASSERT_EQ(r.lines.size(), 1u);
  // %0 was never set, so it is substituted as a full-width zero, 0x82 0x4F in Shift_JIS.
  EXPECT_EQ(platform::utf8ToSjis(r.lines[0]), "\x81\x40\x83\x5C\x95\x40\x82\x4F");
}

TEST(TextLines, OverlongLineIsCutAtAWholeCharacter) {
  std::string body(300, 'x');
  body = "mov $0,\"" + std::string(200, 'y') + "\"\n";
  std::string line;
  // Each repeat comes to 2 + 200 = 202 bytes in Shift_JIS, 20200 for the whole line.
  for (int i = 0; i < 100; ++i) line += "あ$0";  // far beyond 528 bytes once substituted
  RunResult r = runScript(body + line);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  ASSERT_EQ(r.lines.size(), 1u);
  std::string sjis = platform::utf8ToSjis(r.lines[0]);
  // The bound holds for Shift_JIS bytes, so the line is converted back before it is measured: あ
  // takes two bytes there but three in UTF-8.
  EXPECT_LE(sjis.size(), 527u);
  EXPECT_EQ(sjis.substr(0, 2), "\x82\xa0");
}

// Each mark stays at the end of the part it closes. The last part, う, has no mark and is closed by
// the end of the script line.
TEST(TextLines, TextSubroutineEndsTheLineAtEachMark) {
  GameFolder game;
  game.write("0.txt", "*define\ntextgosub *mark\ngame\n*start\nあ@い\\う\nend\n*mark\ntexec\nreturn\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.lines, (std::vector<std::string>{"あ@", "い\\", "う"}));
}

// The page mark is added even to a line that already ends in '@', and that mark is kept: えお@
// becomes えお@\.
TEST(TextLines, LinePageAppendsAPageWait) {
  GameFolder game;
  game.write("0.txt", "*define\nlinepage\ngame\n*start\nautoclick 1\nあいう\nえお@\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.lines, (std::vector<std::string>{"あいう\\", "えお@\\"}));
}

TEST(Labels, TargetsAndCase) {
  RunResult r = runScript(
      "goto *a\n*a   mov %0,1\ngoto *B\n*b\nmov %1,2\nmov %2,1 *c\ngoto *done\n*done ; a comment\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 1);
  EXPECT_EQ(r.num(1), 2);
  EXPECT_EQ(r.engine->labels.find("c"), nullptr);  // not the first item of its line
  ASSERT_NE(r.engine->labels.find("a"), nullptr);
  const auto* b = r.engine->labels.find("b");
  ASSERT_NE(b, nullptr);
  // A label's position is that of the first statement behind it, past the line break: for *b, the
  // "mov" of the next line.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.engine->script.data()) + b->position, 3), "mov");
}

// The report gives the name in lower case. Here the later spelling is *l1, but the statement cache
// test defines *twice and then *Twice and still gets *twice.
TEST(Labels, DuplicateInAnyCaseIsRefused) {
  RunResult r = runScript("*L1\n*l1\n");
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, "エラー");
  EXPECT_EQ(r.errorMessage, "ラベル*l1の多重定義です。");
}

TEST(Labels, MoreThan5000AreRefused) {
  std::string body;
  // These are exactly 5000 labels, *x0 to *x4999. The labels that stand around the body in the
  // script, such as *start, take the count past the limit.
  for (int i = 0; i < 5000; ++i) body += "*x" + std::to_string(i) + "\n";
  RunResult r = runScript(body);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "ラベルが5000を超えました。");
}

// *passed is logged by running through it and *reached by the goto. *skipped lies between the goto
// and its target, so its lchk fails and %1 stays 0.
TEST(Labels, PassedAndReachedLabelsEnterTheLabelLog) {
  RunResult r = runScript("*passed\ngoto *reached\n*skipped\n*reached\nif lchk *passed mov %0,1\n"
                          "if lchk *skipped mov %1,1\nif lchk *reached mov %2,1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 1);
  EXPECT_EQ(r.num(1), 0);
  EXPECT_EQ(r.num(2), 1);
}

TEST(DefineBlock, RunsBeforeStartAndEndsAtGame) {
  RunResult r = runScript("mov %1,%0", "mov %0,5\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // Local variables are cleared by the start state, so %0 set in the define block is 0 again.
  EXPECT_EQ(r.num(1), 0);
}

// %300 keeps its value where %0 in the test above loses it. The chkdbg test relies on the same for
// %200.
TEST(DefineBlock, GlobalVariablesSurviveTheStartState) {
  RunResult r = runScript("mov %1,%300:mov %300,%300", "mov %300,5\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(1), 5);
}

// The first line runs three times, with %300 at 1, 2 and 3; only the third pass gets beyond the
// reset. If reset cleared %300, it would be 1 on every pass and the script would never end.
TEST(DefineBlock, ResetKeepsGlobalVariables) {
  RunResult r = runScript("inc %300:mov %1,7\nif %300<3 reset\nmov %2,%1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(300), 3);
  EXPECT_EQ(r.num(2), 7);
}

TEST(UnknownWords, VoicesFallThroughAndOthersFail) {
  // Voice words whose files are missing: quiet with noloaderror (otherwise a load error).
  RunResult voice = runScript("voice3\ndv12\nmov %0,1", "noloaderror\n");
  EXPECT_EQ(voice.status, 0) << voice.errorReport;
  EXPECT_EQ(voice.num(0), 1);
  // A word that is neither a command nor a voice word stops the run, and the message quotes it.
  RunResult other = runScript("hello");
  ASSERT_EQ(other.status, 1);
  EXPECT_EQ(other.errorMessage, "不正な命令\"hello\"です。");
}

TEST(UnknownWords, CommandWordsIgnoreCase) {
  RunResult r = runScript("MOV %0,3:Add %0,1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 4);
}

}  // namespace
}  // namespace tesmark::testing
