// Typing speeds and click waits under the virtual clock: what ends a wait and when, the
// automatic waits of `clickstr`, auto mode and autoclick.
#include <gtest/gtest.h>

#include "text/text_support.h"

namespace tesmark::testing {
namespace {

// Every case starts with a `click` ended at 1000 ms, so the timer counts from there.
struct TimingCase {
  const char* name;
  const char* body;    // runs after the first click; records `gettimer %0` at its end
  const char* events;  // after "1000 click"
  int32_t elapsed;
  const char* define = "";
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, ElapsedTime) {
  const TimingCase& c = GetParam();
  RunResult r = runText(std::string("click\nresettimer\n") + c.body + "\ngettimer %0",
                        std::string("1000 click 5 5\n") + c.events, c.define);
  ASSERT_EQ(r.status, 0) << r.errorTitle << " " << r.errorMessage;
  EXPECT_EQ(r.engine->timerBase, 1000u);
  EXPECT_EQ(r.num(0), c.elapsed);
}

const TimingCase kTimings[] = {
    // A cell is drawn, then the delay runs until the clock has passed start + speed.
    {"DefaultSpeed", "あいう", "", 3 * 21},
    {"SpeedZeroTypesAtOnce", "!s0あいう", "", 0},
    {"ExplicitSpeed", "!s50あ", "", 51},
    {"MenuSpeedAfterSd", "!sdあいう", "", 3 * 11},
    {"DefaultspeedChangesTheMenuSpeeds", "!sdあいう", "", 3 * 6, "defaultspeed 40,5,0\n"},
    {"SetwindowSpeedIgnoresTheMenu", "setwindow 8,16,23,16,26,26,0,2,7,1,1,#999999,0,0,639,479\nあ!sdい",
     "", 8 + 11},
    {"TextspeedCommand", "textspeed 30\nあ", "", 31},
    {"UnskippableWait", "!w300", "1100 click 5 5\n", 300},
    {"SkippableWaitEndsOnAClick", "!d300", "1100 click 5 5\n", 100},
    {"ClickShowsTheRestUpToTheWait", "あいうえお@かき", "1030 click 5 5\n1500 click 5 5\n", 500 + 2 * 21},
    // Click waits after one typed cell (21 ms).
    {"LineWaitEndsOnAClick", "!s0あ@", "2000 click 5 5\n", 1000},
    {"PageWaitEndsOnAClick", "!s0あ\\", "2000 click 5 5\n", 1000},
    {"EnterEndsAWait", "!s0あ@", "2000 char enter\n", 1000},
    {"SpaceEndsAWait", "!s0あ@", "2000 char space\n", 1000},
    {"CtrlEndsAWait", "!s0あ@", "2000 keydown ctrl\n", 1000},
    {"SkipModeEndsEveryWait", "!s0あ@い@う\\え@", "2000 menu 40006\n", 1000},
    {"SkipModeTypesWithoutDelay", "あ@いうえお", "2000 menu 40006\n", 1000},
    // By default a right click hides the window until a click; the next click ends the wait.
    {"RightClickHidesTheWindowUntilAClick", "!s0あ@", "2000 rclick 5 5\n3000 click 5 5\n4000 click 5 5\n", 3000},
    {"AutoclickEndsEachWait", "autoclick 300\n!s0あ@い@", "", 600},
    {"AutoclickIgnoresClicks", "autoclick 300\n!s0あ@", "1100 click 5 5\n1150 keydown ctrl\n", 300},
    {"ClickCommandWaits", "click", "2500 click 5 5\n", 1500},
    // `clickstr`: a wait after the last character of a run of listed characters.
    {"ClickstrWaitsAfterTheRun", "autoclick 100\n!s0「あ。」い", "", 100, "clickstr \"。」\",1\n"},
    {"ClickstrWaitsAfterEachStop", "autoclick 100\n!s0あ。い。", "", 200, "clickstr \"。\",1\n"},
    {"UnderscoreSuppressesTheInsertedWait", "autoclick 100\n!s0あ_。い。", "", 100, "clickstr \"。\",1\n"},
    {"ExplicitWaitServesInstead", "autoclick 100\n!s0あ。@い", "", 100, "clickstr \"。\",1\n"},
};
INSTANTIATE_TEST_SUITE_P(Text, Timing, ::testing::ValuesIn(kTimings),
                         [](const auto& info) { return std::string(info.param.name); });

// Auto mode is switched on from the menus; here the hook switches it on with each line.
TEST(AutoMode, WaitsTheAutoModeTime) {
  struct Case {
    const char* define;
    const char* text;
    int32_t elapsed;
  };
  // Auto mode counts the cells of the line by its bytes: 20 characters and the '@' are 20 cells.
  const std::string twenty = "ああああああああああああああああああああ@";
  for (Case c : {Case{"", "!s0あ@", 1000}, Case{"automode_time 250\n", "!s0あ@", 250},
                 Case{"automode_time -50\n", twenty.c_str(), 20 * 21 + 20 * 50}}) {
    GameFolder folder;
    folder.write("0.txt", textGame(std::string("click\nresettimer\n") + c.text + "\ngettimer %0", c.define));
    RunResult r = runTextGame(folder, "1000 click 5 5\n", [](Engine& e, std::string_view) { e.input.autoMode = true; });
    ASSERT_EQ(r.status, 0) << r.errorMessage;
    EXPECT_EQ(r.num(0), c.elapsed) << c.text;
  }
}

TEST(AutoMode, AClickOnlyEndsTheMode) {
  GameFolder folder;
  folder.write("0.txt", textGame("click\nresettimer\n!s0あ@\ngettimer %0\nい@\ngettimer %1"));
  bool first = true;
  RunResult r = runTextGame(folder, "1000 click 5 5\n1200 click 5 5\n4000 click 5 5\n5000 click 5 5\n",
                            [&](Engine& e, std::string_view) {
    if (first) e.input.autoMode = true;
    first = false;
  });
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(0), 3000);  // the click at 1200 ended auto mode, not the wait
  EXPECT_EQ(r.num(1), 4000);
}

// On the last `clickstrLines` lines the inserted wait is a page wait, which clears the page.
TEST(Clickstr, PageWaitOnTheLastLines) {
  const std::string window = "setwindow 8,16,5,3,26,26,0,2,0,0,0,#999999,0,0,639,479\nautoclick 10\n";
  const std::string define = "clickstr \"。\",1\n";
  RunResult line = runText(window + "locate 0,1\nあ。", "", define);
  RunResult page = runText(window + "locate 0,2\nあ。", "", define);
  ASSERT_EQ(line.status, 0) << line.errorMessage;
  ASSERT_EQ(page.status, 0) << page.errorMessage;
  EXPECT_EQ(inkMap(*line.engine, 5, 3), ".....|##...|.....");
  EXPECT_EQ(inkMap(*page.engine, 5, 3), ".....|.....|.....");
  EXPECT_EQ(page.engine->text.cursor.row, 0);
}

TEST(ClickWait, CursorIsDrawnAndTheScreenRestored) {
  // A green 8 x 4 cursor picture (opaque: a plain tag would key out its top-left colour), drawn
  // 30 pixels right of where the next cell would go.
  GameFolder folder;
  std::string bmp;
  {
    Surface s;
    s.createPicture(8, 4);
    s.fillRect(0, 0, 8, 4, 0x00FF00);
    std::string path = (folder.dir / "cur.bmp").string();
    ASSERT_TRUE(s.saveBmpFile(path));
  }
  folder.write("0.txt", textGame("setcursor 0,\":c;cur.bmp\",30,0\n!s0あ@\nmov %0,1"));
  const std::string during = (folder.dir / "during.bmp").string();
  RunResult r = runTextGame(folder, "3000 shot " + during + "\n4000 click 5 5\n", {});
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  const int x = 8 + 26 + 30 + 2, y = 16 + 2;
  Surface shot;
  ASSERT_EQ(shot.loadBmpFile(during), BmpStatus::Ok);
  EXPECT_EQ(shot.picture.row(y)[x * 3 + 1], 255);
  EXPECT_EQ(shot.picture.row(y)[x * 3 + 2], 0);
  // After the wait the screen under the cursor is back (black: nothing composed there).
  EXPECT_EQ(r.engine->surfaces.screenSurface.picture.row(y)[x * 3 + 1], 0);
  EXPECT_EQ(r.engine->text.activeCursor, 0);
}

// The animated cursor's cells follow the picture's own timer, kept from its load and across
// waits: three 100 ms cells (red, green, blue) loaded when a first click ends at 1000, a line
// wait from 1050 to 1250, another from 1250. Had each wait restarted the timer, every cell
// would come at that wait's start + 101.
TEST(ClickWait, CursorCellsKeepTheirTimerAcrossWaits) {
  constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;  // red in the low byte
  GameFolder folder;
  {
    Surface s;
    s.createPicture(24, 4);
    s.fillRect(0, 0, 8, 4, kRed);
    s.fillRect(8, 0, 16, 4, kGreen);
    s.fillRect(16, 0, 24, 4, kBlue);
    ASSERT_TRUE(s.saveBmpFile((folder.dir / "cur.bmp").string()));
  }
  folder.write("0.txt", textGame("click\nabssetcursor 0,\":c/3,100,0;cur.bmp\",300,300\nwait 50\n!s0あ@い@\n"
                                 "mov %0,1"));
  struct Seen {
    uint32_t at;
    uint32_t colour;
  };
  const Seen seen[] = {
      {1060, kRed},    // first wait, the cell of the load
      {1120, kGreen},  // 101 ms after the load, not after the wait's start
      {1240, kBlue},   // 1202
      {1260, kBlue},   // second wait: the cell the first one left
      {1320, kRed},    // 1303: timed from the first wait's last advance
      {1410, kGreen},  // 1404
  };
  const auto shotPath = [&](uint32_t at) { return (folder.dir / (std::to_string(at) + ".bmp")).string(); };
  std::string events = "1000 click 5 5\n";
  for (const Seen& s : seen) {
    events += std::to_string(s.at) + " shot " + shotPath(s.at) + "\n";
    if (s.at == 1240) events += "1250 click 5 5\n";
  }
  events += "2000 click 5 5\n";
  RunResult r = runTextGame(folder, events, {});
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(0), 1);
  for (const Seen& s : seen) {
    Surface shot;
    ASSERT_EQ(shot.loadBmpFile(shotPath(s.at)), BmpStatus::Ok) << s.at;
    const uint8_t* px = shot.picture.row(302) + 302 * 3;
    const uint32_t colour = uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];  // rows hold blue, green, red
    EXPECT_EQ(colour, s.colour) << "at " << s.at << " ms";
  }
}

struct ErrorCase {
  const char* name;
  const char* body;
  const char* title;
  const char* message;
  const char* define = "";
};

class TextErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TextErrors, ReportTitleAndMessage) {
  const ErrorCase& c = GetParam();
  RunResult r = runText(c.body, "", c.define);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

const std::string kSmall = "setwindow 8,16,5,3,26,26,0,2,0,0,0,#999999,0,0,639,479\n";
const ErrorCase kErrors[] = {
    {"TextWhileTextmodeOff", "textmode 0\nあ", "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。"},
    {"CellOutsideTheWindow", "setwindow 8,16,5,3,26,26,0,2,0,0,0,#999999,0,0,100,479\nあいうえ", "エラー！",
     "文字がウィンドウからはみ出ました"},
    {"CellOutsideTheScreen", "locate 30,0\nあ", "エラー！", "文字がウィンドウからはみ出ました"},
    {"PastTheLastRow", "setwindow 8,16,5,3,26,26,0,2,0,0,0,#999999,0,0,639,479\nあいうえおかきくけこさしすせそ", "エラー",
     "文字が枠をはみ出してしまいました。"},
    {"SlashInsideALine", "あ/い", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
    {"NegativeColumns", "setwindow 8,16,-1,3,26,26,0,2,0,0,0,#999999,0,0,639,479", "エラー",
     "setwindowの縦横文字数指定が間違っています。"},
    {"NegativeRows", "setwindow 8,16,5,-3,26,26,0,2,0,0,0,#999999,0,0,639,479", "エラー",
     "setwindowの縦横文字数指定が間違っています。"},
    {"GetcursorposString", "getcursorpos $0,%1", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
    {"GetcursorposSecond", "getcursorpos %0,$1", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
    {"GetnextlineString", "getnextline %0,$1", "構文エラー", "getnextlineの第１，２引数は数字変数です。"},
    {"SetcursorNumber", "setcursor 2,\"a.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
    {"AbssetcursorNumber", "abssetcursor -1,\"a.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
    {"ClickposFirst", "clickpos $0,%1", "構文エラー", "clickposの第一引数は数字変数です。"},
    {"ClickposSecond", "clickpos %0,$1", "構文エラー", "clickposの第ニ引数は数字変数です。"},
    {"IspageString", "ispage $0", "構文エラー", "ispageの引数は数字変数です。"},
    {"LookbackcolorNotAColour", "", "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。", "lookbackcolor 255\n"},
    {"TextSubroutineTooDeep", "*m\nlocate 0,0\nあ@", "スタックエラー",
     "textgosub処理のせいでスタックが溢れました。", "textgosub *m\n"},
};
INSTANTIATE_TEST_SUITE_P(Text, TextErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextSubroutine, TexecAndIspage) {
  // `\` calls the routine with ispage 1; texec then clears the page. `@` gives 0.
  RunResult r = runText("!s0あ@い\\\nう\ngoto *done\n*mark\nispage %10\nadd %11,%10\nadd %12,1\ntexec\nreturn\n*done",
                        "", "textgosub *mark\n");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(12), 2);
  EXPECT_EQ(r.num(11), 1);
  // After the page wait's texec the page was cleared: う stands alone at the top left.
  EXPECT_GT(cellInk(*r.engine, 0, 0), 0);
  EXPECT_EQ(cellInk(*r.engine, 1, 0), 0);
  EXPECT_EQ(cellInk(*r.engine, 0, 1), 0);
}

}  // namespace
}  // namespace tesmark::testing
