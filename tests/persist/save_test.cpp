// Save games as players and scripts use them: a game saved in one run and loaded in the next,
// the snapshot at the start of the page, the file times, damaged and foreign files, and the
// snapshot kept up to date part by part agreeing with a full copy of the state.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "audio/audio_state.h"
#include "engine/commands.h"
#include "engine/errors.h"
#include "graphics/bmp.h"
#include "graphics/picture_helpers.h"
#include "interaction/interaction_settings.h"
#include "persist/game_data.h"
#include "persist/save_image.h"
#include "persist/save_state.h"
#include "persist/saves.h"
#include "persist/serializer.h"
#include "platform/file_write.h"
#include "support/script_runner.h"
#include "support/sound_files.h"

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;



// Parses save bytes the way a load does. The array elements are sized before reading, so the
// caller must give the count the game's `dim` makes: 4 for `dim ?0[3]`, none for a game without
// arrays.
SaveImage readImage(const std::string& bytes, size_t arrayElements = 0) {
  SaveImage m;
  m.arrayElements.assign(arrayElements, 0);
  Serializer in = Serializer::readingFrom(bytes);
  syncSaveImage(in, m);
  return m;
}

// One click every `step` ms, with `to` itself left out: 500, 20000, 500 gives 39 clicks, the last
// at 19500. A step of zero would never end.
std::string clicks(int from, int to, int step) {
  std::string events;
  for (int t = from; t < to; t += step) events += std::to_string(t) + " click 320 240\n";
  return events;
}

// Copies three bytes a pixel row by row through `row(y)`, so that bytes lying between rows in
// memory never enter a comparison.
std::vector<uint8_t> pixels(const platform::PixelView& v) {
  std::vector<uint8_t> out;
  for (int y = 0; y < v.height; ++y) out.insert(out.end(), v.row(y), v.row(y) + 3 * v.width);
  return out;
}

// The first run plays to the save inside a subroutine; the second, finding the save, loads it
// and lands on the same statement, which saves again.
const char* const kRoundTripGame =
    "*define\n"
    "dim ?0[3]\n"  // elements 0 to 3
    "game\n"
    "*start\n"
    "savefileexist %0,0\n"
    "if %0==1 goto *restore\n"
    "setwindow 16,16,20,10,24,24,0,4,10,0,1,#224466,0,0,639,479\n"
    "windoweffect 1\n"
    "seteffectspeed 3\n"
    "erasetextwindow 0\n"
    "bg \"bg.bmp\",1\n"
    "ld l,\"st.bmp\",1\n"
    "lsp 5,\":c/3,100,3;sp.bmp\",10,20\n"
    "lsph 6,\"sp.bmp\",300,200\n"
    "cell 5,2\n"
    "mov %1,42\n"
    "mov $2,\"abc\"\n"
    "mov ?0[1],7\n"
    "rmode 0\n"
    "bar 1,50,10,10,100,8,100,#ff0000\n"
    "prnum 2,7,10,30,16,16,#00ff00\n"
    "monocro #ff8040\n"
    "最初のページです。\\\n"
    "textoff\n"
    "gosub *sub\n"
    "end\n"
    "*sub\n"
    "savegame 0\n"
    "return\n"
    "*restore\n"
    "loadgame 0\n";

TEST(SaveGame, SavedThenLoadedInTheNextRunIsTheSameGame) {
  // Both runs share this folder: the save the first one leaves is what sends the second to
  // *restore.
  GameFolder folder;
  writePicture(folder, "bg.bmp", 640, 480, [](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), 90}; });
  writePicture(folder, "st.bmp", 100, 200, [](int x, int) { return Bgr{200, uint8_t(x), 10}; });
  // The blue value rises by 4 a column, so the three 20-pixel cells look different: cell 2 covers
  // x 40 to 59 with blue 160 to 236. A load that forgot the cell would change the final picture.
  writePicture(folder, "sp.bmp", 60, 20, [](int x, int) { return Bgr{uint8_t(x * 4), 10, 250}; });
  folder.write("0.txt", kRoundTripGame);

  // The clicks carry the run past the page's waits; more are queued than it needs.
  RunResult first = runGameHeadless(folder, clicks(500, 20000, 500));
  ASSERT_EQ(first.status, 0) << first.errorReport;
  // Taken now because the second run writes the same slot again.
  const std::string saved = fileBytes(folder.dir / "save0.dat");
  ASSERT_FALSE(saved.empty());
  const std::vector<uint8_t> shownFirst = pixels(first.headless->windowPicture());

  RunResult second = runGameHeadless(folder, clicks(500, 20000, 500));
  ASSERT_EQ(second.status, 0) << second.errorReport;
  // The loaded game saved again from the same statement: the same bytes, field for field.
  EXPECT_EQ(fileBytes(folder.dir / "save0.dat"), saved);
  EXPECT_EQ(second.lines.size(), 0u) << "the second run never typed the page: it came from the save";

  const Engine& e = *second.engine;
  // `dim ?0[3]` makes elements 0 to 3, hence 4.
  const SaveImage m = readImage(saved, 4);
  EXPECT_EQ(m.version, 1);
  EXPECT_EQ(m.textLeft, 16);
  EXPECT_EQ(m.columns, 20);
  // A font height of 24 plus the line spacing of 4 from `setwindow`.
  EXPECT_EQ(m.pitchY, 28);
  EXPECT_EQ(m.backgroundColour, 0x224466);
  EXPECT_EQ(m.bold, 0);
  EXPECT_EQ(m.effectSpeed, 3);
  EXPECT_EQ(m.rightClickEnabled, 0);
  // The first argument of `bar` picks the entry; the other seven are kept in the order written,
  // the colour as 0xRRGGBB.
  EXPECT_EQ(m.bars[1], (std::array<int32_t, 7>{50, 10, 10, 100, 8, 100, 0xff0000}));
  EXPECT_EQ(m.numbers[2][0], 7);
  EXPECT_EQ(m.monochrome[0], 1);
  EXPECT_EQ(m.background, "bg.bmp");
  EXPECT_EQ(m.standName[0], "st.bmp");
  // The whole string is kept, with the tag before the semicolon, since the cells have to be cut
  // again on loading.
  EXPECT_EQ(m.sprites[5].name, ":c/3,100,3;sp.bmp");
  EXPECT_EQ(m.sprites[5].cell, 2);
  // `lsph` loads the sprite hidden, so the name alone would not be enough to restore it.
  EXPECT_EQ(m.sprites[6].visible, 0);
  EXPECT_EQ(m.num[1], 42);
  EXPECT_EQ(m.str[2], "abc");
  ASSERT_EQ(m.stack.size(), 1u) << "saved inside the subroutine";
  EXPECT_EQ(m.arrayElements, (std::vector<int32_t>{0, 7, 0, 0}));
  // The saved text is in Shift-JIS while this source is UTF-8, so the searched page is converted
  // first.
  EXPECT_NE(m.lookbackText.find(platform::utf8ToSjis("最初のページです。")), std::string::npos);

  // And the engine holds it: the scene, the variables, the arrays, the window settings.
  EXPECT_EQ(e.surfaces.spriteSurface[5].cell, 2);
  // Sprite 6 is hidden and so absent from the picture compared below; its position has to be
  // checked here.
  EXPECT_EQ(e.scene.sprites[6].x, 300);
  EXPECT_EQ(e.vars.num[1], 42);
  EXPECT_EQ(e.vars.str[2], "abc");
  EXPECT_EQ(e.vars.arrays[0].data[1], 7);
  EXPECT_EQ(e.text.window.columns, 20);
  EXPECT_FALSE(e.rightClick->enabled);
  EXPECT_EQ(e.stack.depth, 0) << "the restored return led back to `end`";
  EXPECT_EQ(pixels(second.headless->windowPicture()), shownFirst) << "the loaded scene looks the same";
}

// The save happens after the page's first click wait, with %1 already 2. What goes to disk is the
// snapshot from before the page's text, where %1 was still 1.
TEST(SaveGame, SavedMidPageRestoresTheStartOfThePage) {
  GameFolder folder;
  folder.write("0.txt",
               "*define\ngame\n*start\n"
               "savefileexist %0,0\n"
               "if %0==1 loadgame 0\n"
               "mov %1,1\n"
               "一行目@\n"
               "mov %1,2\n"
               "savegame 0\n"
               "二行目\\\n"
               "end\n");
  RunResult first = runGameHeadless(folder, clicks(500, 20000, 500));
  ASSERT_EQ(first.status, 0) << first.errorReport;
  const SaveImage m = readImage(fileBytes(folder.dir / "save0.dat"));
  EXPECT_EQ(m.num[1], 1) << "the state before the page, not at the save";
  // Lines count from zero at `*define`, so 6 is the line of the page's first text.
  EXPECT_EQ(m.line, 6);
  EXPECT_EQ(m.statement, 0);

  RunResult second = runGameHeadless(folder, clicks(500, 20000, 500));
  ASSERT_EQ(second.status, 0) << second.errorReport;
  // Both lines are typed again, because the load lands before the first of them and not after the
  // `savegame`.
  EXPECT_EQ(second.lines, (std::vector<std::string>{"一行目@", "二行目\\"}));
}

// The game saves with sounds playing, stops them all and loads: what was saved to play again
// plays again.
TEST(SaveGame, ALoadRestartsTheMusicThatWasSavedToPlay) {
  // The flags and the MIDI name are what must hold after the load, not before the save.
  struct Case {
    const char* what;
    const char* sounds;
    bool waveLoops, musicPlays;
    const char* midi;
  };
  for (Case c : {Case{"looping wave, saved music, MIDI", "waveloop \"long.wav\"\nmp3save \"music.wav\"\nplay \"bgm.mid\"", true,
                      true, "bgm.mid"},
                 Case{"a wave played once, music not saved", "wave \"long.wav\"\nmp3 \"music.wav\"", false, false, ""}}) {
    GameFolder folder;
    folder.write("long.wav", pcmWave(20000), true);
    folder.write("music.wav", pcmWave(20000), true);
    folder.write("bgm.mid", midiFile(1), true);
    // The load returns to the `savegame`, and %200 keeps its value across it: 0 the first time, so
    // the script goes on to stop the sounds and load, then 1, so it ends. With a variable that the
    // load restores, the script would load for ever.
    folder.write("0.txt", oneFileGame(std::string(c.sounds) +
                                      "\nsavegame 0\nif %200==1 end\nmov %200,1\n"
                                      "wavestop\nplaystop\nmp3 \"\"\nloadgame 0"));
    RunResult r = runGameHeadless(folder, "");
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.errorReport;
    const AudioState& a = *r.engine->sound;
    EXPECT_EQ(a.player.waveLoops, c.waveLoops) << c.what;
    EXPECT_EQ(a.music.playing, c.musicPlays) << c.what;
    EXPECT_EQ(a.player.midiName, c.midi) << c.what;
  }
}

// Variables %5 to %7 start at 7, so that one left alone can be told from one set to zero.
TEST(SaveGame, SavetimeGivesTheTimeOfTheSave) {
  // The headless clock starts at 2000-01-01 00:00 UTC; the save happens 2 min 5 s in.
  RunResult r = runScriptHeadless(
      "mov %5,7 : mov %6,7 : mov %7,7\n"
      "savetime 3,%4,%5,%6,%7\n"
      "wait 125000\n"
      "savegame 1\n"
      "savetime 1,%10,%11,%12,%13",
      "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(4), 0) << "a missing slot sets the first variable only";
  EXPECT_EQ(r.num(5), 7);
  // The slot is missing, so %4 becomes 0 and the rest keep their 7.
  EXPECT_EQ(r.num(10), 1);
  // Month, day, hour and minute, in that order: 1, 1, 0, 2.
  EXPECT_EQ(r.num(11), 1);
  EXPECT_EQ(r.num(12), 0);
  EXPECT_EQ(r.num(13), 2);
}

TEST(SaveGame, PositionOfLineAndStatement) {
  const std::string script = "mov %0,1\nmov %1,2:mov %2,3 : mov %3,4\nend";
  const auto* b = reinterpret_cast<const uint8_t*>(script.data());
  const int n = static_cast<int>(script.size());
  struct Case {
    int line, statement;
    std::optional<int> want;
  };
  // The empty results cover a statement past the last on its line, a line past the end of the
  // script and a negative line.
  for (Case c : {Case{0, 0, 0}, Case{1, 0, 9}, Case{1, 1, 18}, Case{1, 2, 28}, Case{2, 0, 38},
                 Case{1, 3, std::nullopt}, Case{3, 0, std::nullopt}, Case{0, 1, std::nullopt},
                 Case{-1, 0, std::nullopt}}) {
    EXPECT_EQ(scriptPositionOf(b, n, c.line, c.statement), c.want) << c.line << ":" << c.statement;
  }
}

// A file built from a valid save: its bytes changed one way or another.
TEST(SaveGame, DamagedAndForeignFilesAreRefused) {
  GameFolder made;
  made.write("0.txt", "*define\ngame\n*start\nmov %1,5\nsavegame 0\nend\n");
  ASSERT_EQ(runGameHeadless(made, "").status, 0);
  const std::string good = fileBytes(made.dir / "save0.dat");
  std::string versionTwo = good;
  // The file opens with its version number, which is 1 in a save made now, so this changes nothing
  // else.
  versionTwo[0] = 2;
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // nullptr: loads
  };
  // The whole file is the control: it shows that the others are refused for their changes. Garbage
  // spoils the version bytes too, yet must be reported as damaged and not as another version.
  const Case cases[] = {
      {"whole", good, nullptr},
      {"cut short", good.substr(0, good.size() / 2), "セーブデータが壊れています。"},
      {"empty", "", "セーブデータが壊れています。"},
      {"garbage", std::string(5000, '\xFF'), "セーブデータが壊れています。"},
      {"longer than this game writes", good + std::string(12, '\0'), "このゲームのセーブデータではありません。"},
      {"another version", versionTwo, "セーブデータの形式が違います（別の版のセーブデータです）。"},
  };
  for (const Case& c : cases) {
    GameFolder folder;
    folder.write("0.txt", "*define\ngame\n*start\nloadgame 0\nend\n");
    folder.write("save0.dat", c.bytes, true);
    RunResult r = runGameHeadless(folder, "");
    if (!c.message) {
      EXPECT_EQ(r.status, 0) << c.what << ": " << r.errorReport;
      EXPECT_EQ(r.num(1), 5) << c.what;
    } else {
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.errorMessage, c.message) << c.what;
    }
  }
}

TEST(SaveGame, CommandArgumentErrors) {
  struct Case {
    const char* statement;
    const char* title;
    const char* message;
  };
  // A string variable stands where a number variable is required. The two commands report it under
  // different titles.
  for (Case c : {Case{"savefileexist $1,0", "エラー", "savefileexistの第一引数は数字変数です。"},
                 Case{"savetime 0,%1,%2,$3,%4", "構文エラー", "savetimeの第四引数は数字変数です。"}}) {
    RunResult r = runScriptHeadless(c.statement, "");
    EXPECT_EQ(r.status, 1) << c.statement;
    EXPECT_EQ(r.errorTitle, c.title) << c.statement;
    EXPECT_EQ(r.errorMessage, c.message) << c.statement;
  }
}

// The script simply goes on: %1 still holds 3 when the next statement copies it into %2.
TEST(SaveGame, LoadingAMissingSlotDoesNothing) {
  RunResult r = runScriptHeadless("mov %1,3\nloadgame 4\nmov %2,%1", "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(2), 3);
}

// `checksnapshot` compares the snapshot, kept up to date from marks, with a full copy of the
// state taken now. Every statement it follows is a save point (no text in progress).
void checkSnapshot(Engine& e) {
  // Starts without elements, so that those compared come from this capture.
  SaveImage full;
  full.arrayElements.clear();
  captureSaveImage(e, full);
  std::vector<uint8_t> want, got;
  // Both images pass through the same `syncSaveBody`, so comparing the bytes covers each field it
  // writes without naming them here.
  Serializer a = Serializer::writingTo(want);
  syncSaveBody(a, full);
  Serializer b = Serializer::writingTo(got);
  syncSaveBody(b, e.saveState->image);
  // Counts the comparisons, since an empty report would also come from a script that never made
  // one. The tallies use number 300, up with the variables that a load leaves alone.
  ++e.vars.num[300];
  // Adds to the report instead of replacing it, so one run names every place that differs.
  if (want != got) e.vars.str[300] += "differs at line " + std::to_string(scriptLocation(e, e.script.position).line) + "\n";
}

TEST(SaveSnapshot, KeptUpToDatePartByPart) {
  std::string body;
  for (const char* statement :
       {"mov %1,5", "add %1,2", "mov $3,\"text\"", "add $3,\"more\"", "mov4 %10,1,2,3,4", "inc %13", "dec %12",
        "rnd %20,10", "itoa $21,77", "mid $22,\"abcdef\",1,2", "len %23,\"abc\"", "mov ?0[2],9",
        "for %30=1 to 3", "next", "for %31=1 to 5", "break", "next", "gosub *sub", "bg white,1", "lsp 3,\"sp.bmp\",5,6", "msp 3,10,10",
        "cell 3,0", "csp 3", "rmode 0", "rmode 1", "seteffectspeed 4", "erasetextwindow 0",
        "textclear", "date %40,%41,%42", "itoa $199,5", "mov %199,1",
        "mov %250,9", "lsp 4,\"sp.bmp\",1,1", "waveloop \"long.wav\"", "mp3save \"long.wav\"", "play \"bgm.mid\"", "playstop",
        "wavestop", "bar 1,50,10,10,100,8,100,#ff0000", "prnum 2,7,10,30,16,16,#00ff00", "barclear", "monocro #ff8040",
        "nega 1", "for %33=1 to 3", "msp 4,2,2", "mov %34,%33", "next"}) {
    // A check follows each statement, so a difference is reported right after the change that
    // caused it. Inside a loop it runs on each pass: three times after `for %30=1 to 3`.
    body += std::string(statement) + "\ncheckSnapshot\n";
  }
  // The check in *sub runs while the return address is on the stack, a state the checks in the
  // main body do not see.
  body += "end\n*sub\ncheckSnapshot\nreturn";
  GameFolder folder;
  writePicture(folder, "sp.bmp", 8, 8, [](int, int) { return Bgr{1, 2, 3}; });
  folder.write("long.wav", pcmWave(20000), true);
  folder.write("bgm.mid", midiFile(1), true);
  // One check comes before the first statement, to compare the snapshot as the game starts.
  folder.write("0.txt", "*define\ndim ?0[4]\ngame\n*start\ncheckSnapshot\n" + body + "\n");
  RunResult r = runGameHeadless(folder, "", 600000, [](Engine& e) {
    // Registered in lower case though the script writes checkSnapshot: command words are matched
    // without regard to case.
    e.commands.add(CommandEntry{"checksnapshot", checkSnapshot});
  });
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // Proves that the script got through the list and did not stop comparing early.
  EXPECT_GT(r.num(300), 40);
  EXPECT_EQ(r.str(300), "");
}

TEST(SaveFiles, AKilledWriteLeavesThePreviousSave) {
  GameFolder folder;
  const fs::path path = folder.dir / "save0.dat";
  ASSERT_TRUE(platform::writeFileWhole(path, std::string_view("the previous save")));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must not return into the test runner, or the remaining tests would run in both
  // processes; `_exit` ends it even if the kill never came.
  if (child == 0) {
    // The new bytes are written and flushed; the process dies before they replace the file.
    platform::writeFileWhole(path, [](std::ostream& out) {
      out << std::string(100000, 'x');
      // Hands the bytes to the system first, so that a written file really exists when the process
      // dies. SIGKILL cannot be caught, so no cleanup runs after it.
      out.flush();
      ::kill(::getpid(), SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Shows that the child died in the callback; had the callback not run, it would have exited
  // normally and the next check would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(fileBytes(path), "the previous save");
}

TEST(SaveFiles, ErrorSaveWritesSlot999) {
  GameFolder folder;
  // The unknown command stops the run with status 1, and `errorsave` has the state at that point
  // written, with %1 at 8.
  folder.write("0.txt", "*define\nerrorsave\ngame\n*start\nmov %1,8\nnosuchcommand\nend\n");
  RunResult r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 1);
  ASSERT_TRUE(fs::exists(folder.dir / "save999.dat"));
  EXPECT_EQ(readImage(fileBytes(folder.dir / "save999.dat")).num[1], 8);
}

TEST(SaveFiles, AnUnwritableGameFolderSavesInThePlayersDataFolder) {
  GameFolder folder, player;
  folder.write("0.txt", "*define\ngame\n*start\nmov %1,4\nsavegame 2\nsavefileexist %2,2\nend\n");
  RunResult r = runGameHeadless(folder, "", 600000, [&](Engine& e) {
    // As when the game folder cannot be written.
    e.saveState->folderChosen = true;
    // The test does not create these subfolders, so saving has to.
    e.saveState->userFolder = player.dir / "tesmark" / "game";
    // Must follow the line above, which gives the optional its value.
    e.saveState->dataFolder = *e.saveState->userFolder;
  });
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_TRUE(fs::exists(player.dir / "tesmark/game/save2.dat"));
  EXPECT_TRUE(fs::exists(player.dir / "tesmark/game/save2_thumb.bmp")) << "the slot picture beside it";
  EXPECT_FALSE(fs::exists(folder.dir / "save2.dat"));
  // `savefileexist` has to search the folder that `savegame` wrote to, or a player's saves would
  // seem to be missing.
  EXPECT_EQ(r.num(2), 1) << "and looked for there";
}

}  // namespace
}  // namespace tesmark::testing
