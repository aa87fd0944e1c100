// tesmlint on small games, one mistake each, with the exact lines it prints; its exit
// statuses; a scrambled script checked like its text form; the demo game clean; and the
// command table, whose argument descriptions the checker reads.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/commands.h"
#include "engine/subsystem.h"
#include "lint/report.h"
#include "platform/platform.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// What one run leaves behind. The two streams are kept apart because findings and the summary
// belong on `out`, while a folder that cannot be read is reported on `err` with `out` left empty.
struct Output {
  int status;
  std::string out;
  std::string err;
};

// Runs the checker inside the test process, with string streams in place of the console. `args`
// holds what follows the program name on a command line: options and the game folder.
Output lint(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = lint::runTesmlint(args, out, err);
  return {status, out.str(), err.str()};
}

// With `json` set, the option goes before the folder. The braces build the vector for the overload
// above, so both forms take the same path through the checker.
Output lint(const GameFolder& game, bool json = false) {
  return json ? lint({"--json", game.dir.string()}) : lint({game.dir.string()});
}

// Both counts are plural at zero, while one finding reads "1 error" or "1 warning". An empty
// `expected` in a Case stands for this text.
const std::string kClean = "tesmlint: 0 errors, 0 warnings\n";

// A file of a game: script text in UTF-8 (stored as Shift-JIS), or bytes as they are.
struct File {
  // Path inside the game folder. A subfolder is written with a forward slash, as in bg/title.bmp,
  // though the script may name the same file with a backslash and other letter case.
  std::string name;
  // For a script this is the whole file, line feeds included, so a finding's line can be counted
  // from the \n marks before it.
  std::string text;
  // Set for pictures and archives, and for scripts whose bytes are themselves the mistake: a
  // conversion from UTF-8 could not produce a broken double-byte character.
  bool raw = false;
};

// One small game and the exact text the checker must print for it. The members are filled by
// position in the table below, so a new member belongs at the end with a default.
struct Case {
  // Shown by PrintTo and in the failure messages, so it should say which mistake the game holds.
  const char* what;
  // Written in this order into a fresh folder. At least one must be a script such as 0.txt, since
  // a folder without one is refused with status 2 before anything is checked.
  std::vector<File> files;
  std::string expected = {};  // everything tesmlint prints; empty: the clean summary
};

// Joins `n` copies of `s`; zero or a negative `n` gives an empty string. The long-line case relies
// on a kana taking two bytes in Shift-JIS: 264 copies make 528 bytes, one too many, while 263
// copies and an x make 527, which still fits.
std::string repeated(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

// Each expected text is the whole output, so an extra finding fails a case just as a missing one
// does. Lines and columns count from 1, and a double-byte character takes one column. In `mov %0,1
// : bgg "x.bmp",1` the word bgg therefore stands at column 12. File names keep the script's
// spelling, but a defined label is reported in lower case: a second *START is called *start.
const Case kCases[] = {
    {"a game with no mistakes",
     {{"0.txt", "*define\ntma\ngame\n*start\nbg \"BG/Title.BMP\",1\nlsp 1,\":a/2,100,0;bg\\title.bmp\",0,0\n"
                "gosub *sub\nlsp 2,\":s#ffffff#ff0000テキスト\",0,0\nbg \"inarc.bmp\",1\nend\n*sub\nreturn\n"},
      {"bg/title.bmp", "BM", true}}},
    {"a label defined twice",
     {{"0.txt", "*define\ngame\n*start\nend\n*START\n"}},
     "0.txt:5:1: error: ラベル*startの多重定義です。 (first defined at 0.txt:3)\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a goto to a label that does not exist",
     {{"0.txt", "*define\ngame\n*start\ngoto *chapter2\n"}},
     "0.txt:4:6: error: ラベル*chapter2は存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"a gosub whose label is written as a string",
     {{"0.txt", "*define\ngame\n*start\ngosub \"*Sub\"\nend\n"}},
     "0.txt:4:7: error: ラベル*Subは存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"a table jump with one wrong label",
     {{"0.txt", "*define\ngame\n*start\ntablegoto %0,*a,*b\n*a\nend\n"}},
     "0.txt:4:17: error: ラベル*bは存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"a trap to nowhere",
     {{"0.txt", "*define\ngame\n*start\ntrap *away\ntrap off\nend\n"}},
     "0.txt:4:6: error: ラベル*awayは存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"a text subroutine to nowhere",
     {{"0.txt", "*define\ntextgosub *tx\ngame\n*start\nend\n"}},
     "0.txt:2:11: error: ラベル*txは存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"a label in a string without its asterisk",
     {{"0.txt", "*define\ngame\n*start\ngoto \"start\"\n"}},
     "0.txt:4:6: error: ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a choice to a label that does not exist, on the list's second line",
     {{"0.txt", "*define\ngame\n*start\nselect \"a\",*a,\n  \"b\",*b\n*a\nend\n"}},
     "0.txt:5:7: error: ラベル*bは存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"a custom selection with no *customsel",
     {{"0.txt", "*define\ngame\n*start\ncsel \"a\",*a\n*a\nend\n"}},
     "0.txt:4:1: error: ラベル*customselは存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"choices that call a subroutine, which returns",
     {{"0.txt", "*define\ngame\n*start\nselgosub \"a\",*sub,\"b\",*sub\nend\n*sub\nreturn\n"}}},
    {"a missing button picture; clear names none",
     {{"0.txt", "*define\ngame\n*start\nbtndef \"btn\\menu.bmp\"\nbtndef clear\nbtnwait %0\nend\n"}},
     "0.txt:4:8: error: picture \"btn\\menu.bmp\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a command word the engine does not know",
     {{"0.txt", "*define\ngame\n*start\nmov %0,1 : bgg \"x.bmp\",1\nend\n"}},
     "0.txt:4:12: error: 不正な命令\"bgg\"です。\ntesmlint: 1 error, 0 warnings\n"},
    {"a define-only word after game",
     {{"0.txt", "*define\ngame\n*start\nnumalias top,3\nend\n"}},
     "0.txt:4:1: error: \"numalias\" works only in the define block; after game the engine reports "
     "不正な命令\"numalias\"です。\ntesmlint: 1 error, 0 warnings\n"},
    {"a define-only word in a subroutine the define block calls",
     {{"0.txt", "*define\ngosub *settings\ngame\n*settings\nnumalias top,3\nreturn\n*start\nend\n"}}},
    {"text in the define block",
     {{"0.txt", "*define\nこんにちは\ngame\n*start\nend\n"}},
     "0.txt:2:1: error: *defineブロックには、表示文はおけません。\ntesmlint: 1 error, 0 warnings\n"},
    {"a file-log condition in the define block",
     {{"0.txt", "*define\nif fchk \"a.bmp\" mov %0,1\ngame\n*start\nend\n"}},
     "0.txt:2:4: error: fchk条件式は、定義ブロックでは使えません。\ntesmlint: 1 error, 0 warnings\n"},
    {"a define block that never reaches game",
     {{"0.txt", "*define\nmov %0,1\n*start\nend\n"}},
     "0.txt:1:1: error: the define block that begins at *define never reaches game\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"no *start",
     {{"0.txt", "*define\ngame\n*begin\ngoto *begin\n"}},
     "0.txt:1:1: error: ラベル*startは存在しません\ntesmlint: 1 error, 0 warnings\n"},
    {"a missing background picture",
     {{"0.txt", "*define\ngame\n*start\nbg \"bg\\night.bmp\",1\nend\n"}},
     "0.txt:4:4: error: picture \"bg\\night.bmp\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a missing sprite behind an image tag",
     {{"0.txt", "*define\ngame\n*start\nlsp 3,\":l/3,160,2;star.bmp\",10,10\nend\n"}},
     "0.txt:4:7: error: picture \"star.bmp\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a missing mask of an effect",
     {{"0.txt", "*define\neffect 2,18,500,\"mask.bmp\"\ngame\n*start\nend\n"}},
     "0.txt:2:17: error: picture \"mask.bmp\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"an archived picture without tma",
     {{"0.txt", "*define\ngame\n*start\nbg \"inarc.bmp\",1\nend\n"}},
     "0.txt:4:4: error: picture \"inarc.bmp\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a missing picture named by a string alias",
     {{"0.txt", "*define\nstralias night,\"bg\\night.bmp\"\ngame\n*start\nbg night,1\nbg black,1\nend\n"}},
     "0.txt:5:4: error: picture \"bg\\night.bmp\" (string alias \"night\") is found neither in the game folder nor "
     "in its archives\ntesmlint: 1 error, 0 warnings\n"},
    {"a picture in the plain archive of an arc setting",
     {{"0.txt", "*define\narc \"pics.sar|tsmunarc.dll\"\ngame\n*start\nbg \"Plain.bmp\",1\nend\n"}}},
    {"a missing picture where an archive plug-in could hold it",
     {{"0.txt", "*define\narc \"pics.arc|plug\\other.dll\"\ngame\n*start\nbg \"elsewhere.bmp\",1\nend\n"}},
     "0.txt:5:4: warning: picture \"elsewhere.bmp\" is found neither in the game folder nor in its archives (the "
     "archives of plug\\other.dll were not searched)\ntesmlint: 0 errors, 1 warning\n"},
    {"a broken image tag",
     {{"0.txt", "*define\ngame\n*start\nlsp 3,\":l/3\",10,10\nend\n"}},
     "0.txt:4:7: error: タグの指定がおかしいです。\ntesmlint: 1 error, 0 warnings\n"},
    {"a missing picture with noloaderror",
     {{"0.txt", "*define\nnoloaderror\ngame\n*start\nbg \"none.bmp\",1\nend\n"}},
     "0.txt:5:4: warning: picture \"none.bmp\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 0 errors, 1 warning\n"},
    {"a picture found as .jpg in jpegmode",
     {{"0.txt", "*define\njpegmode\ngame\n*start\nbg \"photo.bmp\",1\nend\n"}, {"photo.jpg", "", true}}},
    {"a missing click voice",
     {{"0.txt", "*define\nclickvoice \"se\\click.wav\",\"\"\ngame\n*start\nend\n"}},
     "0.txt:2:12: error: sound \"se\\click.wav\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a missing mouse cursor; off names none",
     {{"0.txt", "*define\ngame\n*start\nmousecursor off\nmousecursor \"cur\\hand.cur\"\nend\n"}},
     "0.txt:5:13: error: file \"cur\\hand.cur\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a missing video",
     {{"0.txt", "*define\ngame\n*start\nmpegplay2 %0,\"movie\\op.mpg\",1\nend\n"}},
     "0.txt:4:14: error: video \"movie\\op.mpg\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a missing wave; a CD track is no file",
     {{"0.txt", "*define\ngame\n*start\nplay \"*3\"\nwave \"se/door.wav\"\nend\n"}},
     "0.txt:5:6: error: sound \"se/door.wav\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a missing channel sound with nodv",
     {{"0.txt", "*define\nnodv\ngame\n*start\ndwave 1,\"se\\a.wav\"\nend\n"}},
     "0.txt:5:9: warning: sound \"se\\a.wav\" is found neither in the game folder nor in its archives\n"
     "tesmlint: 0 errors, 1 warning\n"},
    {"a picture outside the game folder",
     {{"0.txt", "*define\ngame\n*start\nbg \"..\\..\\etc\\x.bmp\",1\nend\n"}},
     "0.txt:4:4: error: ファイル名..\\..\\etc\\x.bmpはゲームフォルダの外を指しています。\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a misspelt command read as a voice (its arguments then show as text)",
     {{"0.txt", "*define\ngame\n*start\nvps 1,1\nend\n"}},
     "0.txt:4:1: error: \"vps\" names no command; as a voice it plays voice\\ps.wav, which is found neither "
     "in the game folder nor in its archives\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a voice that exists",
     {{"0.txt", "*define\ngame\n*start\nv001\ndv002\nend\n"}, {"Voice/001.wav", "", true}, {"Voice/002.WAV", "", true}}},
    {"a byte that cannot end a double-byte character",
     {{"0.txt", "*define\ngame\n*start\n\x82\x41\x82\x0a\x82\xa0\x81\x7f\x81\x30\nend\n", true}},
     "0.txt:4:2: error: invalid Shift-JIS: the byte 0x82 begins a double-byte character, but the line ends there\n"
     "0.txt:5:2: error: invalid Shift-JIS: the byte 0x81 begins a double-byte character, but 0x7F cannot end one\n"
     "tesmlint: 2 errors, 0 warnings\n"},
    {"a byte that is no character",
     {{"0.txt", "*define\ngame\n*start\n; \xfd\nend\n", true}},
     "0.txt:4:3: error: invalid Shift-JIS: the byte 0xFD is no character\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a script saved as UTF-8",
     {{"0.txt", "*define\ngame\n*start\nこんにちは\nend\n", true}},
     "0.txt:4:1: error: the file is UTF-8 text; the engine reads Shift-JIS (code page 932), so convert it, for "
     "example with iconv -f UTF-8 -t CP932\ntesmlint: 1 error, 0 warnings\n"},
    {"a text line longer than the engine takes",
     {{"0.txt", "*define\ngame\n*start\n" + repeated("あ", 264) + "\n" + repeated("あ", 263) + "x\nend\n"}},
     "0.txt:4:1: error: text line of 528 bytes: the engine shows 527 bytes of a line and drops the rest\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"an unterminated string",
     {{"0.txt", "*define\ngame\n*start\ncaption \"open\nend\n"}},
     "0.txt:4:14: error: 文字列中に改行が有ります。\ntesmlint: 1 error, 0 warnings\n"},
    {"a number alias that is never defined",
     {{"0.txt", "*define\nnumalias known,5\ngame\n*start\nmov %known,1\nif %unknown==1 end\nend\n"}},
     "0.txt:6:5: error: 数字がくるべきところに数字がありません。 (no numalias \"unknown\")\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a percent sign in text with no number after it",
     {{"0.txt", "*define\ngame\n*start\n100%です\nend\n"}},
     "0.txt:4:5: error: 数字がくるべきところに数字がありません。\ntesmlint: 1 error, 0 warnings\n"},
    {"references nested deeper than any script needs",
     {{"0.txt", "*define\ngame\n*start\nmov %0," + repeated("%", 5000) + "0\nend\n"}},
     "0.txt:4:1008: error: references nested more than 1000 deep; the rest of the line is not checked\n"
     "tesmlint: 1 error, 0 warnings\n"},
    {"a skip that leaves the script",
     {{"0.txt", "*define\ngame\n*start\nskip 5\nend\n"}},
     "0.txt:4:1: error: SKIPがスクリプトの範囲を飛び出しました。\ntesmlint: 1 error, 0 warnings\n"},
    {"a jumpf with no ~ after it",
     {{"0.txt", "*define\ngame\n*start\n~\njumpb\njumpf\nend\n"}},
     "0.txt:6:1: error: jumpf命令が~を見つけられませんでした。\ntesmlint: 1 error, 0 warnings\n"},
    {"a label nothing names",
     {{"0.txt", "*define\ngame\n*start\nend\n*old_scene\nend\n"}},
     "0.txt:5:1: warning: label \"*old_scene\" is never referenced\ntesmlint: 0 errors, 1 warning\n"},
    {"a label named only in a string and a label-log choice",
     {{"0.txt", "*define\ngame\n*start\nmov $0,\"*a\"\nmov $1,[*b] \"y\" \"n\"\nend\n*a\nend\n*b\nend\n"}}},
    {"a return reached with no gosub",
     {{"0.txt", "*define\ngame\n*start\nif %0==1 goto *later\nmov %1,1\n*later\nreturn\n"}},
     "0.txt:7:1: warning: \"return\" is reached from *start with no gosub; there it stops the game with "
     "returnとgosub文が正しく対応していません。\ntesmlint: 0 errors, 1 warning\n"},
    {"findings in two files, sorted by file and line",
     {{"0.txt", "*define\ngame\n*start\ngoto *two\n"}, {"1.txt", "*one\nbg \"a.bmp\",1\nfoo\n"},
      {"10.txt", "baz\n"}},
     "0.txt:4:6: error: ラベル*twoは存在しません\n"
     "1.txt:1:1: warning: label \"*one\" is never referenced\n"
     "1.txt:2:4: error: picture \"a.bmp\" is found neither in the game folder nor in its archives\n"
     "1.txt:3:1: error: 不正な命令\"foo\"です。\n"
     "10.txt:1:1: error: 不正な命令\"baz\"です。\n"
     "tesmlint: 4 errors, 1 warning\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it, a failing parameter would be shown as a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Holds no state of its own: every case builds its folder inside the test body, so no case can see
// the files of another.
class TesmlintGames : public ::testing::TestWithParam<Case> {};

// Builds the case's game, adds two archives that every case gets, and compares the output, the
// exit status and the error stream. Because both archives are present everywhere, whether
// inarc.bmp or plain.bmp is found depends only on the settings in the script.
TEST_P(TesmlintGames, PrintsExactlyItsFindings) {
  const Case& c = GetParam();
  GameFolder game;
  for (const File& f : c.files) game.write(f.name, f.text, f.raw);
  // The archive that the clean game reads with tma on, and that the game without tma misses,
  // and a plain archive for the archive plug-in setting.
  const std::optional<std::vector<uint8_t>> arc =
      buildTmaArchive({lzssEntry(normaliseArchiveName("inarc.bmp"), std::vector<uint8_t>{'B', 'M'})});
  // The optional is dereferenced on the next line, so the test has to stop here if the archive
  // could not be built.
  ASSERT_TRUE(arc);
  // Written raw, because an archive is binary data and must not pass through the text conversion.
  game.write("arc.tma", std::string(arc->begin(), arc->end()), true);
  const std::optional<std::vector<uint8_t>> plain =
      buildPlainArchive({{normaliseArchiveName("plain.bmp"), std::vector<uint8_t>{'B', 'M'}}});
  // As above: without a value there is nothing to write, so going on would dereference an empty
  // optional.
  ASSERT_TRUE(plain);
  // The case with the arc setting names this file as pics.sar and asks for Plain.bmp, while the
  // entry was stored from plain.bmp, so the lookup must also ignore letter case.
  game.write("pics.sar", std::string(plain->begin(), plain->end()), true);
  // No case can expect truly empty output, because an empty string is taken as the clean summary.
  const std::string expected = c.expected.empty() ? kClean : c.expected;
  const Output o = lint(game);
  EXPECT_EQ(o.out, expected) << c.what;
  // The status is derived from the expected text: a single error gives 1, warnings alone give 0.
  // The search string has a colon on both sides, so the summary "tesmlint: 0 errors, 1 warning"
  // does not match it.
  EXPECT_EQ(o.status, expected.find(": error: ") != std::string::npos ? 1 : 0) << c.what;
  // Mistakes in a script are results, not failures of the tool, so nothing may appear on the error
  // stream even when the status is 1.
  EXPECT_EQ(o.err, "");
}

// The generated test names end in the index of the case, so putting a case in the middle of the
// table renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Games, TesmlintGames, ::testing::ValuesIn(kCases));

// The quote after the asterisk cannot belong to a word, so the label name is empty and the message
// reads ラベル*. The leftover "away" is then read as text and gives no finding. The *spare message
// holds quotes of its own, which must come out escaped, while Japanese stays as plain UTF-8.
TEST(Tesmlint, JsonHoldsTheSameFindings) {
  GameFolder game;
  game.write("0.txt", "*define\ngame\n*start\ngoto *\"away\"\nend\n*spare\nend\n");
  const Output o = lint(game, true);
  // The output format does not change the status: one error still gives 1.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "{\"findings\": [\n"
            "  {\"file\": \"0.txt\", \"line\": 4, \"column\": 6, \"severity\": \"error\", \"message\": "
            "\"ラベル*は存在しません\"},\n"
            "  {\"file\": \"0.txt\", \"line\": 6, \"column\": 1, \"severity\": \"warning\", \"message\": "
            "\"label \\\"*spare\\\" is never referenced\"}\n"
            "], \"errors\": 1, \"warnings\": 1, \"undescribedWords\": []}\n");
}

// Status 2 means that nothing was checked, as opposed to 1 for a script with errors. The steps
// share one folder and depend on their order: it has to stay empty until the "no script" run is
// done.
TEST(Tesmlint, ExitStatusTwoWhenTheFolderCannotBeRead) {
  GameFolder game;
  // A path below the test's own folder that nothing has created, so it is certain not to exist.
  Output o = lint({(game.dir / "no-such-game").string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("cannot read the game folder"), std::string::npos) << o.err;
  // No summary may be printed here, or a reader of the output alone could take the run for a clean
  // one.
  EXPECT_EQ(o.out, "");

  o = lint(game);  // a folder with no script in it
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("no script"), std::string::npos) << o.err;

  // From here on the folder holds a valid game, so a status of 2 below can come only from the
  // arguments.
  game.write("0.txt", "*define\ngame\n*start\nend\n");
  // The type is spelt out because a bare {} could just as well build a GameFolder, which would
  // make the call ambiguous.
  EXPECT_EQ(lint(std::vector<std::string>{}).status, 2);
  // An option the program does not know is refused rather than skipped.
  EXPECT_EQ(lint({"--fast", game.dir.string()}).status, 2);
  // Exactly one folder is accepted; a second one is an error even when both are the same.
  EXPECT_EQ(lint({game.dir.string(), game.dir.string()}).status, 2);
  // The counterpart of the three refusals above: the same folder passes once the arguments are
  // right.
  EXPECT_EQ(lint(game).status, 0);
}

// The output is compared before the status, so that a failure lists the findings themselves.
// TESMARK_SOURCE_DIR must be defined by the build as a string.
TEST(Tesmlint, TheDemoGameIsClean) {
  const Output o = lint({std::string(TESMARK_SOURCE_DIR) + "/examples/demo"});
  EXPECT_EQ(o.out, kClean);
  EXPECT_EQ(o.status, 0);
}

// The installed program: its output and exit status, as CI sees them.
TEST(Tesmlint, TheProgramPrintsAndExitsTheSame) {
  GameFolder game;
  game.write("0.txt", "*define\ngame\n*start\ngoto *b\n");
  // The shell creates this file in the game folder before the program starts. Its name is not a
  // numbered script name, so the checker does not read it as part of the game.
  const std::filesystem::path out = game.dir / "out.txt";
  const std::string command = std::string(TESMARK_BINARY_DIR) + "/tesmlint " + game.dir.string() + " > " +
                              out.string();
  // The value is a wait status, not the exit code: on Linux an exit with 1 arrives here as 256.
  const int raw = std::system(command.c_str());
  // WEXITSTATUS has a meaning only for a program that ended by itself, so a crash must stop the
  // test here.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  std::ifstream in(out);
  // The extra parentheses keep this from being parsed as a function declaration. The stream-buffer
  // iterators copy every byte, including the line feeds that formatted reading would skip.
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(printed, "0.txt:4:6: error: ラベル*bは存在しません\ntesmlint: 1 error, 0 warnings\n");
}

// tesmscript packs the numbered files into tesmark.dat (or tesm_sec.dat); tesmlint reads the
// scrambled file through the engine's loader and finds the same mistakes at the same lines.
TEST(Tesmlint, AScrambledScriptIsCheckedLikeItsText) {
  // Line 5 ends inside a double-byte character.
  const std::string script = platform::utf8ToSjis("*define\ngame\n*start\nbg \"gone.bmp\",1\nこんにちは") +
                             "\x82\n" + platform::utf8ToSjis("goto *nowhere\n*unused\nreturn\n");
  // Both kinds of packed file go through the same steps, each in a folder of its own, so the
  // output of one cannot be loaded in the other's run.
  for (const bool secure : {false, true}) {
    GameFolder game;
    // Written raw because the string is already Shift-JIS and holds a byte sequence that is broken
    // on purpose.
    game.write("0.txt", script, true);
    const Output text = lint(game);
    // The text form is the yardstick for the packed one. If it did not give errors, two equally
    // wrong results could match.
    ASSERT_EQ(text.status, 1);
    const std::string pack = std::string(TESMARK_BINARY_DIR) + "/tesmscript pack " + (secure ? "--secure " : "") +
                             game.dir.string() + " > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // With the text file gone, the loader has nothing but the packed file to read, so the second
    // run cannot fall back on the first one's input.
    std::filesystem::remove(game.dir / "0.txt");
    const Output packed = lint(game);
    std::string expected = text.out;
    const std::string name = secure ? "tesm_sec.dat" : "tesmark.dat";
    // Replaces the five characters of 0.txt and leaves the colon. The search restarts at the
    // beginning each time, and it ends because neither new name contains "0.txt:".
    for (size_t at; (at = expected.find("0.txt:")) != std::string::npos;) expected.replace(at, 5, name);
    EXPECT_EQ(packed.out, expected);
    EXPECT_EQ(packed.status, 1);
    // Makes sure the broken byte was noticed at all: five kana fill columns 1 to 5, so the lone
    // lead byte stands at column 6.
    EXPECT_NE(text.out.find("0.txt:5:6: error: invalid Shift-JIS"), std::string::npos) << text.out;
  }
}

// Words whose arguments the command table does not describe are read as comma-separated
// arguments and named in the summary, so a command added without a description shows.
TEST(Tesmlint, CommandsWithoutADescriptionAreNamed) {
  // Declared before the engine, which is built on it, so that it is destroyed after the engine.
  TestPlatform platform;
  GameFolder game;
  game.write("0.txt", "*define\ngame\n*start\nnewcmd 1,\"x.bmp\" : goto *nowhere\nend\n");
  EngineOptions options;
  options.gameDir = game.dir;
  Engine e(platform, options);
  // Only the word and the handler are given, which leaves the description null. The word must be
  // in the table before the check, or it would be reported as an unknown command.
  e.commands.add(CommandEntry{"newcmd", [](Engine&) {}});
  loadScript(e);
  std::ostringstream out;
  // Goes straight to checkLoadedScript, because checkGame builds an engine of its own in which
  // newcmd would not exist.
  lint::writeText(lint::checkLoadedScript(e), out);
  // The missing x.bmp is not reported, since without a description nothing marks it as a file.
  // Reading the arguments still brings the checker to the goto after the colon, whose label stands
  // at column 25.
  EXPECT_EQ(out.str(),
            "0.txt:4:25: error: ラベル*nowhereは存在しません\n"
            "tesmlint: 1 error, 0 warnings; the arguments of 1 command word are not described and were not "
            "checked: newcmd\n");
}

// Every command says how its arguments read, so the checker and the engine cannot drift
// apart; the descriptions use only the characters the checker knows.
TEST(CommandTable, EveryCommandDescribesItsArguments) {
  CommandTable table;
  registerAllCommands(table);
  // Words are collected rather than checked one by one, so that a single failure names all of
  // them.
  std::set<std::string> undescribed, malformed;
  for (const CommandEntry& entry : table.entries()) {
    // Null means no description was written. An empty string is a description too: it says the
    // command takes no arguments.
    if (!entry.args) {
      undescribed.emplace(entry.word);
      continue;
    }
    const std::string args = entry.args;
    // These two stand for a whole syntax and are valid only alone; next to other characters they
    // count as malformed below.
    if (args == "?" || args == ">") continue;
    // The hyphen is an ordinary member of this list, not a range. A new kind of argument has to be
    // added both here and in the checker's parser.
    if (args.find_first_not_of("jglpsvf-0123456789*()~.") != std::string::npos) malformed.emplace(entry.word);
  }
  EXPECT_EQ(undescribed, std::set<std::string>{}) << "give these commands their `args` (engine/commands.h)";
  EXPECT_EQ(malformed, std::set<std::string>{});
}

}  // namespace
}  // namespace tesmark::testing
