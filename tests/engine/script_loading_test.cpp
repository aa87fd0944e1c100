// Loading the script from the game folder and locating positions in it.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/script.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// Builds the contents of a scrambled script file. The text becomes Shift-JIS first, because the
// key runs over the bytes of the file, and a double-byte character takes two key positions. The
// key repeats from its start when it is used up, so keyLength must not be zero. XOR with the same
// key gives the text back.
std::string scramble(const std::string& text, const uint8_t* key, size_t keyLength) {
  std::string out = platform::utf8ToSjis(text);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % keyLength]);
  return out;
}

const char* kGame = "*define\ngame\n*start\nmov %0,%1\nend\n";

TEST(ScriptLoading, NumberedFilesLoadInOrderAcrossGaps) {
  GameFolder game;
  game.write("0.txt", "*define\ngame\n*start\nmov %0,1");
  game.write("1.txt", "mov %1,2");
  game.write("5.TXT", "mov %2,3\nmov %3,%0\nend");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(3), 1);
  const ScriptState& s = r.engine->script;
  // File 0 has 8 + 5 + 7 + 8 = 28 bytes. The loader puts a line feed after each file, here at
  // offset 28, so 1.txt starts at 29 and ends at 37, and the m of 5.TXT follows at 38. That line
  // feed keeps the last statement of one file apart from the first of the next, and it also
  // explains the + 1 in the total length.
  EXPECT_EQ(s.fileEnd[0], 28);
  EXPECT_EQ(s.fileEnd[1], 29 + 8);
  EXPECT_EQ(s.fileEnd[2], kMissingFileEnd);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()) + 29, 10), "mov %1,2\nm");
  EXPECT_EQ(s.length, s.fileEnd[5] + 1);
}

TEST(ScriptLoading, TextModeReadingOfCrLfAndEndOfFileByte) {
  GameFolder lf, crlf;
  lf.write("0.txt", "*define\ngame\n*start\nmov %0,1\nend\n");
  crlf.write("0.txt", "*define\r\ngame\r\n*start\r\nmov %0,1\r\nend\r\n\x1A mov %0,2 this is never read");
  RunResult a = runGame(lf), b = runGame(crlf);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0) << b.errorReport;
  // Equal lengths are required first, so that the comparison below cannot run past the shorter
  // script.
  ASSERT_EQ(a.engine->script.length, b.engine->script.length);
  EXPECT_EQ(0, std::memcmp(a.engine->script.data(), b.engine->script.data(), a.engine->script.length));
}

// The text-mode rules byte by byte, as one reading loop states them.
std::string textModeByHand(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == 0x1A) break;
    // Only the CR directly before an LF is dropped. In "\r\r\n\r" the first CR is followed by
    // another CR and stays, the second goes, and the last has no byte after it and stays, which
    // gives "\r\n\r". The size check keeps that last CR from looking past the end.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

// CRs alone, in runs, before LF, before 0x1A and at the very end read as the rules say, in the
// loader and in the conversion the script tool uses.
TEST(ScriptLoading, TextModeOfEveryKindOfCr) {
  // The script reaches end before the tail, so each run finishes with status 0 whatever bytes the
  // tail holds.
  const std::string head = "*define\ngame\n*start\nend\n;";
  const std::string tails[] = {"\r\nmore\r\n", "\rx\r", "\r\x1A\r\n", "\r", "\r\r\n\r", "a\r\n\x1A", ""};
  for (const std::string& tail : tails) {
    const std::string raw = head + tail;
    GameFolder game;
    game.write("0.txt", raw, true);
    RunResult r = runGame(game);
    ASSERT_EQ(r.status, 0) << r.errorReport;
    const std::string expected = textModeByHand(raw);
    const ScriptState& s = r.engine->script;
    // The loaded script has the line feed added after the file; textModeBytes converts without
    // adding one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), s.length), expected + "\n");
    EXPECT_EQ(textModeBytes(raw), expected);
  }
}

// Each source sets %0 to a different number, so the value tells which one ran: 0.txt gives 1,
// tesm_sec.dat gives 3 and tesmark.dat gives 2. The numbered file wins over both scrambled ones,
// and tesm_sec.dat wins over tesmark.dat. Only the run from tesmark.dat is expected to set
// lengthRecorded.
TEST(ScriptLoading, SourcePrecedence) {
  const uint8_t* key = &kScrambleKey;
  std::string plain = scramble("*define\ngame\n*start\nmov %0,2\nend\n", key, 1);
  std::string secure = scramble("*define\ngame\n*start\nmov %0,3\nend\n", kSecureScrambleKey.data(), 5);

  GameFolder textWins;
  textWins.write("0.txt", "*define\ngame\n*start\nmov %0,1\nend\n");
  textWins.write("tesmark.dat", plain, true);
  textWins.write("tesm_sec.dat", secure, true);
  EXPECT_EQ(runGame(textWins).num(0), 1);

  GameFolder secureWins;
  secureWins.write("tesmark.dat", plain, true);
  secureWins.write("tesm_sec.dat", secure, true);
  RunResult s = runGame(secureWins);
  EXPECT_EQ(s.num(0), 3);
  EXPECT_FALSE(s.engine->script.lengthRecorded);

  GameFolder plainOnly;
  plainOnly.write("tesmark.dat", plain, true);
  RunResult p = runGame(plainOnly);
  EXPECT_EQ(p.num(0), 2);
  EXPECT_TRUE(p.engine->script.lengthRecorded);
}

// The header must be the very first bytes of the script and in lower case, though more text may
// follow it. An empty line before it or a capital M leaves the screen at 640 x 480.
TEST(ScriptLoading, Mode800HeaderOnlyOnTheFirstLine) {
  struct {
    const char* first;
    int width;
  } cases[] = {{";mode800", 800}, {";mode800 with more text", 800}, {";Mode800", 640}, {"\n;mode800", 640}};
  for (auto& c : cases) {
    GameFolder game;
    game.write("0.txt", std::string(c.first) + "\n" + kGame);
    RunResult r = runGame(game);
    ASSERT_EQ(r.status, 0) << c.first << r.errorReport;
    EXPECT_EQ(r.engine->screenWidth, c.width) << c.first;
    EXPECT_EQ(r.platform->width, c.width) << c.first;
    EXPECT_EQ(r.platform->height, c.width == 800 ? 600 : 480) << c.first;
  }
}

// A folder without any script is not an error of its own: the run fails when *define is looked up.
TEST(ScriptLoading, NoScriptIsTheLabelError) {
  GameFolder empty;
  RunResult r = runGame(empty);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, "ラベルエラー");
  EXPECT_EQ(r.errorMessage, "ラベル*defineは存在しません");
}

TEST(ScriptLoading, TooLongScriptIsRefusedWithoutReadingPastTheBuffer) {
  GameFolder text, scrambled;
  // Fills the whole buffer, which leaves no room for the line feed added after a file. The same
  // bytes serve as tesmark.dat without being scrambled, since the length alone has to cause the
  // refusal.
  std::string big(kScriptBufferSize, ';');
  text.write("0.txt", big, true);
  scrambled.write("tesmark.dat", big, true);
  for (auto* game : {&text, &scrambled}) {
    RunResult r = runGame(*game);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.errorTitle, "エラー");
    EXPECT_EQ(r.errorMessage, "シナリオが長すぎます。");
  }
}

TEST(ScriptLoading, DefineresetReadsTheScriptAgain) {
  GameFolder game;
  // The first run empties 1.txt and restarts; the second run no longer finds *check there.
  game.write("0.txt", "*define\ngame\n*start\ngoto *check\n");
  game.write("1.txt", "*check\nfilecreate \"1.txt\"\ndefinereset\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "ラベル*checkは存在しません");
  // Each run takes 505 ms to reach *start and the clock goes on across the reset, so twice that
  // time shows that the script was started a second time.
  EXPECT_EQ(r.platform->now, 2 * 505u);
}

// The numbered files of one game, each as its number and text, and the place where its error must
// be reported. The line counts from 1 within its own file, not from the start of the joined
// script.
struct LocationCase {
  const char* name;
  std::vector<std::pair<int, std::string>> files;
  int file;
  int line;
  const char* excerpt;
};

class ErrorLocations : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ErrorLocations, ReportFileLineAndExcerpt) {
  const LocationCase& c = GetParam();
  GameFolder game;
  for (auto& [n, text] : c.files) game.write(std::to_string(n) + ".txt", text);
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 1);
  // The message is taken from the result itself, so these cases check only the location and the
  // excerpt after it.
  std::string expected = r.errorMessage + "\n\n" + std::to_string(c.file) + ".txt line:" +
                         std::to_string(c.line) + "\n" + c.excerpt;
  EXPECT_EQ(r.errorReport, expected);
}

const LocationCase kLocations[] = {
    {"FirstLineOfFileZero", {{0, "*define oops\ngame\n*start\nend"}}, 0, 1, "*define oops"},
    {"ExcerptShowsTwoLinesBefore",
     {{0, "*define\ngame\n*start\nmov %0,1\nmov %1,2\nmov %2,3:bad"}}, 0, 6, "\n|mov %0,1\n|mov %1,2\n>mov %2,3:bad"},
    {"ThirdLineOfFileTwo", {{0, "*define\ngame\n"}, {1, "*start\n"}, {2, "mov %0,1\n\nbroken here"}}, 2, 3,
     "\n|mov %0,1\n|\n>broken "},
    {"SecondLineOfFileFiveAfterAGap",
     {{0, "*define\ngame\n*start\ngoto *five\n"}, {5, "*five\nmov %0,1 junk"}}, 5, 2,
     "\n|\n|*five\n>mov %0,1 junk"},
};
INSTANTIATE_TEST_SUITE_P(Script, ErrorLocations, ::testing::ValuesIn(kLocations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tesmark::testing

namespace tesmark::testing {
namespace {

// The scrambled script the authors' tool packs runs exactly as the numbered files did.
TEST(ScriptTool, PackedScriptRunsLikeTheNumberedFiles) {
  for (bool secure : {false, true}) {
    GameFolder source;
    // Neither file has an end, so the run goes on from 0.txt across the gap into 3.txt and stops
    // at hello. The line ends differ on purpose, CR LF in one and LF in the other, so packing must
    // convert them as the loader does.
    source.write("0.txt", "*define\r\ngame\r\n*start\r\nmov %0,1\r\n");
    source.write("3.txt", "mov %1,2\nhello\n");
    RunResult numbered = runGame(source);
    std::string command = std::string("'") + TESMARK_BINARY_DIR + "/tesmscript' pack " +
                          (secure ? "--secure " : "") + "'" + source.dir.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The packed script gets a folder of its own, because beside the numbered files it would never
    // be read.
    GameFolder packed;
    const char* name = secure ? "tesm_sec.dat" : "tesmark.dat";
    std::filesystem::copy_file(source.dir / name, packed.dir / name);
    RunResult scrambled = runGame(packed);
    ASSERT_EQ(numbered.status, 1);
    ASSERT_EQ(scrambled.status, 1);
    EXPECT_EQ(scrambled.errorMessage, "不正な命令\"hello\"です。");
    EXPECT_EQ(scrambled.num(1), 2);
    ASSERT_EQ(scrambled.engine->script.length, numbered.engine->script.length);
    // Beyond the same outcome, the bytes in memory must be identical, including the line feeds
    // between the files.
    EXPECT_EQ(0, std::memcmp(scrambled.engine->script.data(), numbered.engine->script.data(),
                             numbered.engine->script.length));

    std::string unpack = std::string("'") + TESMARK_BINARY_DIR + "/tesmscript' unpack '" + packed.dir.string() +
                         "' >/dev/null";
    ASSERT_EQ(std::system(unpack.c_str()), 0);
    RunResult unpacked = runGame(packed);  // 0.txt now exists and takes precedence
    EXPECT_EQ(unpacked.errorMessage, "不正な命令\"hello\"です。");
  }
}

}  // namespace
}  // namespace tesmark::testing
