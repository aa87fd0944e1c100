// The global data files: written at the end of one run and read back by the next, written once
// by a long click wait, the logs' layout, and envdata applying the player's settings.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/variables.h"
#include "graphics/bmp.h"
#include "graphics/picture_helpers.h"
#include "persist/global_data.h"
#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "persist/persist_settings.h"
#include "persist/serializer.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;


// Runs the real program on the game folder, as a player would; the state at the end in JSON.
std::string play(const GameFolder& folder) {
  // The shell first changes into the game folder, so state.json and stderr.txt land beside the
  // script and each test's scratch folder keeps its own copies.
  const std::string command = "cd '" + folder.dir.string() + "' && '" + TESMARK_BINARY_DIR +
                              "/tesmark' --headless --dump-state state.json . 2>stderr.txt";
  // std::system returns a wait status, not an exit code, so it has to be taken apart with
  // WIFEXITED and WEXITSTATUS.
  const int raw = std::system(command.c_str());
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // After a failed run the caller still gets whatever state.json holds.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << fileBytes(folder.dir / "stderr.txt");
  return fileBytes(folder.dir / "state.json");
}

// One script is played twice in one folder. %200 starts at 0, so the first run jumps to *first and
// sets things up; the second finds 5 there and takes the reporting branch instead.
TEST(GlobalData, WrittenAtTheEndAndReadByTheNextRun) {
  GameFolder folder;
  const std::vector<uint8_t> picture = encodeBmpFile(surface24(8, 8, [](int, int) { return Bgr{1, 2, 3}; }).picture);
  folder.write("Bg/Sky.bmp", std::string(picture.begin(), picture.end()), true);
  folder.write("0.txt",
               "*define\nglobalon\nfilelog\nlabellog\ngame\n*start\n"
               "if %200==0 goto *first\n"
               // The second run: what the first left behind.
               "mov %10,%200 : mov $11,$201\n"
               "if fchk \"bg\\SKY.BMP\" mov %12,1\n"
               "if lchk *first mov %13,1\n"
               "end\n"
               "*first\n"
               "mov %200,5 : mov $201,\"global\" : mov %1,9\n"
               "kidokumode 0\n"
               "bg \"Bg/Sky.bmp\",1\n"
               "goto *again\n*again\ngoto *again2\n*again2\n"
               "end\n");
  play(folder);
  // Read before the second run, so the checks on these bytes further down concern what the first
  // run wrote.
  const std::string globals = fileBytes(folder.dir / "gloval.sav");
  ASSERT_FALSE(globals.empty());
  const std::string labels = fileBytes(folder.dir / "Tesmllog.dat");
  // With neither character in the file, npos is compared with npos + 1, which wraps to 0, so a
  // file without the layout fails too.
  EXPECT_EQ(labels.find('"'), labels.find('\n') + 1) << "the count, a line feed, then the entries";

  // The first run's variables came back; %1 is local and did not.
  const std::string state = play(folder);
  EXPECT_NE(state.find("\"10\": 5"), std::string::npos) << state;
  EXPECT_NE(state.find("\"11\": \"global\""), std::string::npos) << state;
  // The second run never assigns %1, so a 9 here could only have come from the file. The opening
  // quote in the pattern keeps keys such as "11" from matching.
  EXPECT_EQ(state.find("\"1\": 9"), std::string::npos) << state;
  EXPECT_NE(state.find("\"12\": 1"), std::string::npos) << "the file log came back: " << state;
  EXPECT_NE(state.find("\"13\": 1"), std::string::npos) << "the label log came back: " << state;

  Variables vars;
  // The same sync function reads and writes; the serializer decides the direction. Being at the
  // end without short input means the file holds exactly the fields that are read.
  Serializer in = Serializer::readingFrom(globals);
  syncGlobalVariables(in, vars);
  EXPECT_EQ(vars.num[200], 5);
  EXPECT_EQ(vars.str[201], "global");
  EXPECT_TRUE(in.atEnd());
  EXPECT_FALSE(in.shortInput());

  NameLog labelLog;
  // The logs are read after the second run, which never jumps to *again, so the entry goes back to
  // the first run. Lookup accepts lower case although the stored entry is upper case.
  readLogText(labelLog, fileBytes(folder.dir / "Tesmllog.dat"));
  EXPECT_TRUE(labelLog.contains("again"));
  EXPECT_EQ(std::count(labelLog.entries.begin(), labelLog.entries.end(), "AGAIN"), 1);
  NameLog fileLog;
  readLogText(fileLog, fileBytes(folder.dir / "Tesmflog.dat"));
  EXPECT_EQ(std::count(fileLog.entries.begin(), fileLog.entries.end(), "BG\\SKY.BMP"), 1)
      << "Bg/Sky.bmp recorded once, in the log's normal form";
}

TEST(GlobalData, WithoutGlobalonTheFileIsReadButNotRewritten) {
  GameFolder folder;
  std::vector<uint8_t> bytes;
  {
    Variables vars;
    vars.num[200] = 7;
    Serializer out = Serializer::writingTo(bytes);
    syncGlobalVariables(out, vars);
  }
  folder.write("gloval.sav", std::string(bytes.begin(), bytes.end()), true);
  // %1 receives the 7 from the file, which proves the read. %200 then changes to 8, so a rewrite
  // at the end would show up in the byte comparison.
  folder.write("0.txt", "*define\ngame\n*start\nmov %1,%200\nmov %200,8\nend\n");
  const std::string state = play(folder);
  EXPECT_NE(state.find("\"1\": 7"), std::string::npos) << state;
  EXPECT_EQ(fileBytes(folder.dir / "gloval.sav"), std::string(bytes.begin(), bytes.end()));
}

TEST(GlobalData, ALongClickWaitWritesTheFilesOnce) {
  struct Case {
    const char* what;
    const char* events;
    bool written;
  };
  // The click at 1200 ends the first wait after about 670 ms. Without a click the second wait
  // lasts until the 3000 ms limit, roughly 2.5 seconds.
  for (Case c : {Case{"under a second", "1200 click 320 240\n", false}, Case{"two seconds", "", true}}) {
    GameFolder folder;
    // The closing wait 100000 keeps the clicked run from reaching its end statement before the
    // limit. An ordinary end would write the files and hide whether the click wait did.
    folder.write("0.txt", platform::utf8ToSjis("*define\nglobalon\ngame\n*start\nmov %200,3\nあ@\nwait 100000\nend\n"),
                 true);
    // The wait begins at about 530 ms, after the start-up pause. The clock limit ends the run as a kill would: only a write during the run is on disk.
    RunResult r = runGameHeadless(folder, c.events, 3000);
    // Status 3 is the run stopped by the clock limit.
    EXPECT_EQ(r.status, 3) << c.what;
    EXPECT_EQ(fs::exists(folder.dir / "gloval.sav"), c.written) << c.what;
    EXPECT_EQ(fs::exists(folder.dir / "envdata"), c.written) << c.what;
  }
}

TEST(GlobalData, LogFiles) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> entries;
  };
  const char k = static_cast<char>(kLogScramble);
  // Only the bytes between the quotes are scrambled, each by XOR with the same value. The casts
  // are needed because XOR yields an int, which braces will not narrow to char.
  const std::string ab = std::string{'"', static_cast<char>('A' ^ k), static_cast<char>('B' ^ k), '"'};
  // The count limits how many entries are read. When the text runs out first, one empty entry is
  // added and reading stops, so a count of 3 over one entry gives two. An entry without its
  // closing quote keeps what it has.
  const Case cases[] = {
      {"one entry", "1\n" + ab, {"AB"}},
      {"a count larger than the entries", "3\n" + ab, {"AB", ""}},
      {"a count smaller", "0\n" + ab, {}},
      {"an entry cut short", "1\n\"" + std::string{static_cast<char>('C' ^ k)}, {"C"}},
      {"no count", "x\n" + ab, {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    NameLog log;
    readLogText(log, c.text);
    EXPECT_EQ(log.entries, c.entries) << c.what;
  }
  NameLog log;
  log.add("Bg/Sky.bmp");
  log.add("bg\\SKY.BMP");
  log.add("odd!name");  // '!' would scramble to the entry's closing quote
  // Three adds leave a count of 1: the second is the first in another spelling, and the third is
  // dropped because it could not be read back. XOR undoes itself, so this loop serves for either
  // direction.
  EXPECT_EQ(logFileText(log), "1\n\"" + [&] {
    std::string s = "BG\\SKY.BMP";
    for (char& ch : s) ch = static_cast<char>(ch ^ k);
    return s;
  }() + "\"");
}

TEST(GlobalData, EnvdataAppliesThePlayersSettings) {
  GameFolder folder;
  Environment env;
  env.fullScreen = 1;
  env.menuSpeed = 2;
  env.pageDisplay = 1;
  env.readSkip = 0;
  env.font = platform::utf8ToSjis("IPAゴシック");
  env.musicAttenuation = 40;
  env.waveOutputOn = 0;
  std::vector<uint8_t> bytes;
  Serializer out = Serializer::writingTo(bytes);
  syncEnvironment(out, env);
  folder.write("envdata", std::string(bytes.begin(), bytes.end()), true);
  folder.write("0.txt", "*define\ngame\n*start\nend\n");
  RunResult r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const Engine& e = *r.engine;
  EXPECT_TRUE(e.platform.window().fullScreen()) << "the full-screen command was posted and served";
  EXPECT_EQ(e.text.menuSpeed, 2);
  EXPECT_TRUE(e.text.onePageAtATime);
  EXPECT_FALSE(e.text.kidokuMode);
  EXPECT_EQ(e.text.requestedFace, env.font);
  EXPECT_EQ(e.audio->mp3Attenuation, 40);
  EXPECT_FALSE(e.sound->waveOutputOn) << "wave output 0 in the file: waves off";
}

TEST(GlobalData, ShortEnvdataReadsWhatItHolds) {
  GameFolder folder;
  // The explicit length is needed because the literal contains zero bytes. The ten bytes are the
  // four-byte numbers 0 and 1, low byte first, and half of a third number whose 2 must be
  // discarded, not used.
  folder.write("envdata", std::string("\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00", 10), true);
  folder.write("0.txt", "*define\ngame\n*start\nend\n");
  RunResult r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_FALSE(r.engine->platform.window().fullScreen());
  EXPECT_EQ(r.engine->text.menuSpeed, 0) << "a number cut short reads as 0";
  EXPECT_FALSE(r.engine->text.kidokuMode) << "missing numbers read as 0";
}

}  // namespace
}  // namespace tesmark::testing
