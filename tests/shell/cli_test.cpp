// The `tesmark` command as outside checks drive it: options, exit statuses, the error report on
// standard error, state dumps and screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "engine/version.h"
#include "platform/instance_lock.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// Starts the built tesmark program on small scripts and judges it from outside, by exit status,
// output and the files it leaves. Scripts go into the game folder as 0.txt; run works in the
// scratch folder, so state dumps, event files and screenshots with relative names meet there. Exit
// 0 is a normal end, 1 a script error, 2 an unusable command line and 3 the clock limit. Headless
// time is virtual, while programs started by winexec take real time.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// A missing file reads as an empty string, so a comparison with expected text fails instead of
// throwing.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// args goes into the shell command as written, so callers quote paths themselves. Each call
// overwrites the stdout and stderr files of the one before, and input comes from /dev/null, so
// nothing can wait for a keyboard.
Outcome run(const std::string& args, const std::filesystem::path& scratch) {
  std::string out = (scratch / "stdout").string(), err = (scratch / "stderr").string();
  std::string command = "cd '" + scratch.string() + "' && '" + TESMARK_BINARY_DIR + "/tesmark' " + args + " >'" +
                        out + "' 2>'" + err + "' </dev/null";
  int raw = std::system(command.c_str());
  Outcome o;
  // -1 marks a command that did not exit normally and matches none of the expected statuses.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = readFile(out);
  o.err = readFile(err);
  return o;
}

class Cli : public ::testing::Test {
 protected:
  // Two folders keep the game's files apart from what a run leaves behind.
  GameFolder game;
  GameFolder scratch;
};

TEST_F(Cli, EndExitsZeroAndDumpsState) {
  // The rest of the mov line, 語", is a text line: one cell typed at 20 ms per cell.
  game.write("0.txt", "*define\ngame\n*start\nmov %0,5:mov %300,-2:mov $1,\"日本\\\"語\"\nend\n");
  Outcome o = run("--headless --dump-state state.json '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile(scratch.dir / "state.json"),
            "{\"numeric\": {\"0\": 5, \"300\": -2}, \"string\": {\"1\": \"日本\\\\\"}, \"clock_ms\": 526, "
            "\"file\": 0, \"line\": 5}\n");
}

TEST_F(Cli, FatalErrorExitsOneWithTheReportOnStandardError) {
  game.write("0.txt", "*define\ngame\n*start\nmov %0,1\ngoto *missing\n");
  Outcome o = run("--headless '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 1);
  // The report marks the failing line with > and the lines before it, back to the *start label,
  // with |.
  EXPECT_EQ(o.err, "ラベルエラー\nラベル*missingは存在しません\n\n0.txt line:5\n\n|*start\n|mov %0,1\n>goto *missing\n");
}

TEST_F(Cli, ClockLimitExitsThreeAndShotsAreWritten) {
  // The program true sends no signal, so winexec with 1 keeps waiting until the clock limit stops
  // the run with status 3.
  game.write("0.txt", "*define\ngame\n*start\n*loop\nwinexec \"true\",1\n");
  // An event line is a time in milliseconds and an action; a line starting with # is a comment.
  std::ofstream(scratch.dir / "events.txt") << "# a shot half-way\n700 shot mid.bmp\n";
  Outcome o = run("--headless --events events.txt --until-ms 1000 --screenshot end.bmp '" + game.dir.string() + "'",
                  scratch.dir);
  EXPECT_EQ(o.status, 3) << o.err;
  std::string mid = readFile(scratch.dir / "mid.bmp"), end = readFile(scratch.dir / "end.bmp");
  // 54 header bytes and 921600 pixel bytes make 921654. The script is waiting at both 700 and 1000
  // ms, so the two shots must be equal.
  ASSERT_EQ(mid.size(), 54u + 640 * 480 * 3);
  EXPECT_EQ(mid.substr(0, 2), "BM");
  EXPECT_EQ(mid, end);
}

// One version everywhere: the project's, as --version prints it and `getversion` gives it.
TEST_F(Cli, VersionIsTheProjectVersion) {
  Outcome o = run("--version", scratch.dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("tesmark ") + kVersion + "\n");
  game.write("0.txt", "*define\ngame\n*start\ngetversion %0\nend\n");
  run("--headless --dump-state s.json '" + game.dir.string() + "'", scratch.dir);
  // getversion gives the version as a number without its point, so 1.23 would become 123. kVersion
  // has to contain a '.', since erase throws when find returns npos.
  const std::string number = std::string(kVersion).erase(std::string(kVersion).find('.'), 1);
  EXPECT_NE(readFile(scratch.dir / "s.json").find("{\"0\": " + number + "}"), std::string::npos);
}

TEST_F(Cli, VerbosePrintsTextLines) {
  game.write("0.txt", "*define\ngame\n*start\nmov %0,12\n今日は%0日\nend\n");
  Outcome o = run("--headless --verbose '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0) << o.err;
  // The value of %0 is put into the text line in full-width digits.
  EXPECT_EQ(o.out, "今日は１２日\n");
}

TEST_F(Cli, MesboxIsPrintedAndAnswered) {
  // mov is reached only if the box is answered without a player, so %0 = 1 in the dump proves it
  // was.
  game.write("0.txt", "*define\ngame\n*start\nmesbox \"本文\",\"題名\"\nmov %0,1\nend\n");
  Outcome o = run("--headless --dump-state s.json '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.err.find("題名\n本文"), std::string::npos) << o.err;
  EXPECT_NE(readFile(scratch.dir / "s.json").find("\"0\": 1"), std::string::npos);
}

TEST_F(Cli, WinexecWaitsForTheReleaseSignal) {
  // winexec with 1 holds the script until SIGUSR1 reaches the engine, whose process number the
  // program finds in TESMARK_PID. The sleep gives the wait time to begin.
  game.write("0.txt",
             "*define\ngame\n*start\nwinexec \"sleep 0.2; kill -USR1 $TESMARK_PID\",1\nmov %0,1\nend\n");
  Outcome o = run("--headless --dump-state s.json '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(readFile(scratch.dir / "s.json").find("\"0\": 1"), std::string::npos);
}

TEST_F(Cli, WinexecQuitSignalEndsTheEngine) {
  // SIGUSR2 ends the engine with status 0 during the wait, so mov is not reached and %0 stays
  // unset.
  game.write("0.txt", "*define\ngame\n*start\nwinexec \"kill -USR2 $TESMARK_PID\",1\nmov %0,1\nend\n");
  Outcome o = run("--headless --dump-state s.json '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile(scratch.dir / "s.json").find("\"0\": 1"), std::string::npos);
}

TEST_F(Cli, WinexecIsNotEndedByAnEarlierRelease) {
  // The second wait must last until its own program's quit signal ends the engine.
  game.write("0.txt", "*define\ngame\n*start\nwinexec \"kill -USR1 $TESMARK_PID\",1\n"
                      "winexec \"sleep 0.3; kill -USR2 $TESMARK_PID\",1\nmov %0,1\nend\n");
  Outcome o = run("--headless --dump-state s.json '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0) << o.err;
  // Had the first SIGUSR1 also released the second wait, mov would have run and %0 would be in the
  // dump.
  EXPECT_EQ(readFile(scratch.dir / "s.json").find("\"0\": 1"), std::string::npos);
}

// Headless, `date` and `time` read the epoch plus the virtual clock in UTC: *start runs at 505 ms,
// the second reading 2 s later. The machine's time zone (nine hours ahead here) plays no part.
TEST_F(Cli, DateAndTimeFollowTheEpochAndTheVirtualClock) {
  const char* zone = std::getenv("TZ");
  const std::string savedZone = zone ? zone : "";
  // POSIX zone offsets count westwards, so JST-9 is UTC+9. The program inherits it; reading local
  // time would put 9 in %4 for the first case, where UTC gives 0.
  setenv("TZ", "JST-9", 1);
  game.write("0.txt",
             "*define\ngame\n*start\ndate %1,%2,%3:time %4,%5,%6\nwait 2000\n"
             "date %11,%12,%13:time %14,%15,%16\nend\n");
  struct Case {
    const char* epochOption;
    const char* numeric;
  };
  // Variables that are 0 are left out of the dump, so these lists hold only the others. With no
  // option the result equals --epoch 946684800. Part seconds are dropped: in the last case
  // 23:59:59 plus about 2.5 s gives 00:00:01, hence 1 in %16.
  const Case cases[] = {
      // 2000-01-01 00:00:00, then 00:00:02 (year 0 is not dumped).
      {"", "\"2\": 1, \"3\": 1, \"12\": 1, \"13\": 1, \"16\": 2"},
      {"--epoch 946684800", "\"2\": 1, \"3\": 1, \"12\": 1, \"13\": 1, \"16\": 2"},
      // 2024-02-29 23:59:59, then across midnight into March 1st.
      {"--epoch 1709251199",
       "\"1\": 24, \"2\": 2, \"3\": 29, \"4\": 23, \"5\": 59, \"6\": 59, \"11\": 24, \"12\": 3, "
       "\"13\": 1, \"16\": 1"},
  };
  for (const Case& c : cases) {
    Outcome o = run(std::string("--headless ") + c.epochOption + " --dump-state state.json '" + game.dir.string() + "'",
                    scratch.dir);
    EXPECT_EQ(o.status, 0) << c.epochOption << o.err;
    const std::string dump = readFile(scratch.dir / "state.json");
    // Compares only up to the first }, the end of the numeric object, so the clock and line number
    // play no part.
    EXPECT_EQ(dump.substr(0, dump.find('}') + 1), std::string("{\"numeric\": {") + c.numeric + "}") << c.epochOption;
  }
  if (zone) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

TEST_F(Cli, UnusableCommandLinesExitTwo) {
  // Besides bad or missing values, --events and --epoch are refused without --headless.
  // 253402300800 is the first second of the year 10000, one past the last four-digit year.
  const char* cases[] = {"--headless /nonexistent/folder", "--bogus", "--headless --until-ms x",
                         "--headless --events missing.txt", "--events e.txt", "--headless --epoch",
                         "--headless --epoch 1e9", "--headless --epoch 253402300800", "--epoch 0"};
  for (const char* args : cases) {
    Outcome o = run(args, scratch.dir);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_FALSE(o.err.empty()) << args;
  }
}

TEST_F(Cli, NoDisplayNamesHeadless) {
  game.write("0.txt", "*define\ngame\n*start\nend\n");
  Outcome o = run("'" + game.dir.string() + "'", scratch.dir);
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is available";
  // With neither display variable set there is no window to open, and the message has to point to
  // the option that works without one.
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("--headless"), std::string::npos) << o.err;
}

TEST_F(Cli, ClosingTheWindowEndsTheGame) {
  game.write("0.txt", "*define\ngame\n*start\n*loop\nwinexec \"true\",1\ngoto *loop\n");
  // The script waits on a program that sends no signal and would loop after that, so only the
  // close event can end this run. The answer follows at the same time.
  std::ofstream(scratch.dir / "events.txt") << "2000 close\n2000 answer yes\n";
  Outcome o = run("--headless --events events.txt '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0) << o.err;
}

}  // namespace
}  // namespace tesmark::testing

namespace tesmark::testing {
namespace {

TEST_F(Cli, ASecondCopyOfTheSameGameIsRefused) {
  game.write("0.txt", "*define\ngame\n*start\nmov %0,5\nend\n");
  platform::InstanceLock running;
  // The test process itself plays the running copy by holding the lock for this folder.
  ASSERT_TRUE(running.acquire(game.dir));
  Outcome o = run("--headless --dump-state state.json '" + game.dir.string() + "'", scratch.dir);
  // A refused start also exits with 0, so the message and the absent dump are what tell it from a
  // game that ran.
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "起動エラー\n同時に二つ実行しないでください\n");
  EXPECT_FALSE(std::filesystem::exists(scratch.dir / "state.json")) << "the game did not start";

  // Another game folder runs beside it; once the first copy ends, the game starts again.
  GameFolder other;
  other.write("0.txt", "*define\ngame\n*start\nend\n");
  EXPECT_EQ(run("--headless '" + other.dir.string() + "'", scratch.dir).status, 0);
  // The lock must be gone before the next run, which repeats the refused command and now has to
  // leave a dump.
  running.release();
  o = run("--headless --dump-state state.json '" + game.dir.string() + "'", scratch.dir);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists(scratch.dir / "state.json"));
}

}  // namespace
}  // namespace tesmark::testing
