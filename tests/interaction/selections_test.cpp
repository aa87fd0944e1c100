// Selections under the headless runner: choices chosen by pointer and by the arrow keys, lists
// over several lines with empty choices dropped, the page cleared after the choice, selgosub
// returning, custom selections with text buttons, the right click out of a selection and the
// errors. The window's grid starts at (8, 16) with cells 26 wide and 28 high; a question line
// fills row 0, so the choices start on row 1 (y 44), row 2 (y 72), row 3 (y 100).
#include <gtest/gtest.h>

#include <fstream>

#include "platform/headless/headless_platform.h"
#include "support/script_runner.h"
#include "support/sound_files.h"
#include "text/text_support.h"

namespace tesmark::testing {
namespace {

// Three choices under a question, each jumping to a label that leaves 1, 2 or 3 in %0; what
// follows the statement (reached only when no choice was made) leaves 9 in %1.
constexpr const char* kThreeChoices =
    "!s0問い\n"
    "select \"あ\",*a,\"いい\",*b,\n"
    "  \"ううう\",*c\n"
    "mov %1,9\nend\n"
    "*a\nmov %0,1\nend\n*b\nmov %0,2\nend\n*c\nmov %0,3\nend";

struct ChoiceCase {
  const char* name;
  const char* body;
  const char* events;
  int32_t expected;  // %0
  const char* define = "";
};

class Choices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choices, Chosen) {
  const ChoiceCase& c = GetParam();
  RunResult r = runScriptHeadless(c.body, c.events, c.define, 60000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), c.expected);
}

const ChoiceCase kChoiceCases[] = {
    {"FirstByPointer", kThreeChoices, "1000 click 20 50", 1},
    {"SecondByPointer", kThreeChoices, "1000 click 20 80", 2},
    {"ThirdByPointer", kThreeChoices, "1000 click 20 127", 3},
    // The hover area is as wide as the longest choice, for every choice.
    {"PastAShortTextInsideTheWidest", kThreeChoices, "1000 click 86 50", 1},
    {"RightOfTheWidest", kThreeChoices, "1000 click 87 50\n2000 click 20 80", 2},
    {"LeftEdgeIsOutside", kThreeChoices, "1000 click 8 50\n2000 click 20 80", 2},
    {"OnTheQuestion", kThreeChoices, "1000 click 20 30\n2000 click 20 100", 3},
    {"BelowTheList", kThreeChoices, "1000 click 20 128\n2000 click 20 72", 2},
    {"EnterOnTheHoveredChoice", kThreeChoices, "1000 move 20 80\n1100 char enter", 2},
    {"DownFromNothingGoesToTheFirst", kThreeChoices, "1000 keydown down\n1050 keyup down\n1100 char enter", 1},
    {"DownTwice", kThreeChoices,
     "1000 keydown down\n1050 keyup down\n1200 keydown down\n1250 keyup down\n1300 char enter", 2},
    {"UpFromNothingGoesToTheLast", kThreeChoices, "1000 keydown up\n1050 keyup up\n1100 char enter", 3},
    {"DownFromTheLastWraps", kThreeChoices, "1000 move 20 110\n1100 keydown down\n1150 keyup down\n1200 char enter",
     1},
    {"UpFromTheFirstWraps", kThreeChoices, "1000 move 20 50\n1100 keydown up\n1150 keyup up\n1200 char enter", 3},
    // Held, the key acts every 125 ms: 1000 first, 1125 second, 1250 third.
    {"HeldDownRepeats", kThreeChoices, "1000 keydown down\n1260 keyup down\n1300 char enter", 3},
    // Skip mode, Ctrl and auto mode do not end a selection.
    {"SkipModeDoesNotChoose", kThreeChoices, "1000 menu 40006\n2000 click 1 1\n3000 click 20 80", 2},
    {"CtrlDoesNotChoose", kThreeChoices, "1000 keydown ctrl\n1100 move 1 1\n3000 click 20 80", 2},
    {"EmptyChoiceDropped", "select \"\",*a,\"いい\",*b\nend\n*a\nmov %0,1\nend\n*b\nmov %0,2\nend", "1000 click 20 20",
     2},
    {"EmptyStringVariableDropped",
     "mov $1,\"\"\nselect \"あ\",*a,$1,*b,\"う\",*c\nend\n*a\nmov %0,1\nend\n*b\nmov %0,2\nend\n*c\nmov %0,3\nend",
     "1000 click 20 50", 3},
    {"SelnumStoresTheIndex", "!s0問い\nselnum %0,\"あ\",\n\"い\",\"う\"", "1000 click 20 80", 1},
    {"SelnumFirstIsZero", "mov %0,7\n!s0問い\nselnum %0,\"あ\",\"い\"", "1000 click 20 50", 0},
    {"SelgosubReturnsAfterTheStatement",
     "!s0問い\nselgosub \"あ\",*s,\"い\",*t\nadd %0,10\nend\n*s\nmov %0,1\nreturn\n*t\nmov %0,2\nreturn",
     "1000 click 20 80", 12},
    // A choice longer than a line wraps; its hover area covers all its lines.
    {"WrappedChoiceCoversBothLines",
     "select \"あいうえおかきくけこさしすせそたちつてとなにぬねの\",*a,\"は\",*b\nend\n*a\nmov %0,1\nend\n*b\nmov "
     "%0,2\nend",
     "1000 click 20 50", 1},
    {"AfterAWrappedChoice",
     "select \"あいうえおかきくけこさしすせそたちつてとなにぬねの\",*a,\"は\",*b\nend\n*a\nmov %0,1\nend\n*b\nmov "
     "%0,2\nend",
     "1000 click 20 80", 2},
    // A right click opens what rgosub names: the subroutine runs and returns after the
    // statement, without the selection having been made.
    {"RightClickSubroutineLeavesTheSelection",
     "!s0問い\nselect \"あ\",*a\nmov %0,5\nend\n*a\nmov %0,1\nend\n*r\nmov %2,1\nreturn", "1000 rclick 20 50", 5,
     "rgosub *r\n"},
    {"RoffRightClickDoesNothing", kThreeChoices, "1000 rclick 20 50\n2000 click 20 80", 2, "roff\n"},
};
INSTANTIATE_TEST_SUITE_P(Selections, Choices, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The summed red and blue of the text colour layer over choice row `row` (the first 3 cells).
std::pair<long, long> rowColour(const Engine& e, int row) {
  const MessageWindow& w = e.text.window;
  const Surface& colours = e.surfaces.textSurface;
  long red = 0, blue = 0;
  for (int y = w.textTop + row * w.pitchY; y < w.textTop + (row + 1) * w.pitchY; ++y) {
    const uint8_t* p = colours.picture.row(y);
    for (int x = w.textLeft; x < w.textLeft + 3 * w.pitchX; ++x) {
      blue += p[3 * x];
      red += p[3 * x + 2];
    }
  }
  return {red, blue};
}

// The hovered choice is drawn in the highlight colour (red here), the others in the normal one
// (blue); the run stops while the selection still waits.
TEST(Selections, HoveredChoiceInTheHighlightColour) {
  const struct {
    const char* events;
    int hoveredRow;  // 0: none
    const char* define = "";
  } cases[] = {{"", 0},
               {"1000 move 20 80", 2},
               {"1000 move 20 80\n1100 move 20 50", 1},
               {"1000 move 20 80\n1100 move 300 300", 0},
               // A pointer resting on a choice (its move taken by the wait before) lights it at once,
               // unless mode_kanade asks otherwise.
               {"500 move 20 80", 2},
               {"500 move 20 80", 0, "mode_kanade\n"},
               {"500 move 20 80\n1000 move 21 80", 2, "mode_kanade\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.events) + " " + c.define);
    RunResult r = runScriptHeadless(std::string("wait 10\n") + kThreeChoices, c.events,
                                    std::string("selectcolor #ff0000,#0000ff\n") + c.define, 5000);
    ASSERT_EQ(r.status, 3) << r.errorReport;
    for (int row = 1; row <= 3; ++row) {
      const auto [red, blue] = rowColour(*r.engine, row);
      if (row == c.hoveredRow) {
        EXPECT_GT(red, 0) << "row " << row;
        EXPECT_EQ(blue, 0) << "row " << row;
      } else {
        EXPECT_EQ(red, 0) << "row " << row;
        EXPECT_GT(blue, 0) << "row " << row;
      }
    }
  }
}

// By default a right click hides the message window until the next click or key; the selection
// then goes on.
TEST(Selections, RightClickHidesTheWindowUntilAClick) {
  const struct {
    const char* events;
    int status;
    bool inScene;
  } cases[] = {{"1000 rclick 300 300", 3, false},
               {"1000 rclick 300 300\n2000 click 300 300", 3, true},
               {"1000 rclick 300 300\n2000 keydown space\n2100 keyup space", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    RunResult r = runScriptHeadless(kThreeChoices, c.events, "", 5000);
    ASSERT_EQ(r.status, c.status) << r.errorReport;
    EXPECT_EQ(r.engine->text.windowInScene, c.inScene);
    EXPECT_EQ(r.engine->text.windowVisible, c.inScene);
  }
  RunResult r = runScriptHeadless(kThreeChoices, "1000 rclick 300 300\n2000 click 300 300\n3000 click 20 80", "", 5000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 2);
}

// The selection's voices: the start voice when it begins, the hover voice once per change of
// the lit choice (not on every move, not when the pointer leaves the choices), the decision voice
// on the choice. Each 50 ms long, so they never overlap.
TEST(Selections, VoicesAtStartHoverChangesAndDecision) {
  GameFolder folder;
  for (const char* name : {"start.wav", "hover.wav", "decide.wav"}) folder.write(name, pcmWave(50), true);
  folder.write("0.txt", oneFileGame(kThreeChoices, "selectvoice \"start.wav\",\"hover.wav\",\"decide.wav\"\n"));
  const std::filesystem::path log = folder.dir / "audio.log";
  RunResult r = runGameHeadless(folder,
                                "1000 move 20 50\n1100 move 30 55\n1200 move 40 60\n1300 move 20 80\n"
                                "1400 move 300 300\n1500 move 20 80\n1600 click 20 80",
                                30000, [&](Engine& e) {
                                  static_cast<platform::HeadlessPlatform&>(e.platform).openAudioLog(log.string());
                                });
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 2);
  std::ifstream in(log);
  std::vector<std::string> started;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"start\"") == std::string::npos) continue;
    const size_t t = line.find("\"t\": ") + 5, file = line.find("\"file\": \"") + 9;
    started.push_back(line.substr(t, line.find(',', t) - t) + " " + line.substr(file, line.find('"', file) - file));
  }
  EXPECT_EQ(started, (std::vector<std::string>{"505 start.wav", "1000 hover.wav", "1300 hover.wav", "1500 hover.wav",
                                               "1600 decide.wav"}));
}

// After the choice the page is cleared: the chosen text does not stay in the window.
TEST(Selections, PageClearedBeforeTheJump) {
  RunResult r = runScriptHeadless(kThreeChoices, "1000 click 20 80", "", 5000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  for (int row = 0; row <= 3; ++row) EXPECT_EQ(cellInk(*r.engine, 0, row), 0) << "row " << row;
  EXPECT_EQ(r.engine->text.cursor.row, 0);
}

// A custom selection hands its choices to *customsel, which lays them out as text buttons.
constexpr const char* kCustom =
    "csel \"はい\",*y,\"いいえ\",*n\n"
    "*customsel\n"
    "getcselnum %3\n"
    "cselbtn 0,1,100,100\ncselbtn 1,2,100,150\n"
    "*wait\nselectbtnwait %4\nif %4<1 goto *wait\n"
    "mov %5,%4\ndec %5\ncselgoto %5\n"
    "*y\nmov %0,1\nend\n*n\nmov %0,2\nend";

TEST(Selections, CustomSelectionByTextButtons) {
  const struct {
    const char* events;
    int32_t chosen;
  } cases[] = {{"1000 click 110 105", 1}, {"1000 click 110 160", 2}, {"1000 click 151 127", 1},
               {"1000 click 152 127\n2000 click 177 177", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    RunResult r = runScriptHeadless(kCustom, c.events, "", 30000);
    ASSERT_EQ(r.status, 0) << r.errorReport;
    EXPECT_EQ(r.num(0), c.chosen);
    EXPECT_EQ(r.num(3), 2) << "getcselnum";
  }
}

// Text buttons outside a custom selection's own wait: a click on one clears the page after it.
TEST(Selections, TextButtonWaitClearsThePageAfterAClick) {
  const char* body =
      "csel \"はい\",*y\n*customsel\n!s0あ\ncselbtn 0,1,100,100\ntextbtnwait %4\nend\n*y\nend";
  const struct {
    const char* events;
    bool cleared;
  } cases[] = {{"1000 click 110 105", true}, {"1000 rclick 110 105", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    RunResult r = runScriptHeadless(body, c.events, "", 5000);
    ASSERT_EQ(r.status, c.cleared ? 0 : 3) << r.errorReport;
    EXPECT_EQ(cellInk(*r.engine, 0, 0) == 0, c.cleared);
  }
}

// Text buttons at the ends of the numbers draw nothing off the screen and still take part.
TEST(Selections, TextButtonsFarOffTheScreen) {
  RunResult r = runScriptHeadless(
      "csel \"はい\",*y\n*customsel\ncselbtn 0,1,2147483600,-2147483648\ncselbtn 0,2,-2147483648,2147483600\n"
      "cselbtn 0,3,-30,100\nselectbtnwait %4\nmov %0,%4\nend\n*y\nend",
      "1000 move 10 110\n1100 click 10 110", "", 5000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), 3);
}

TEST(Selections, TextButtonHighlighted) {
  RunResult r = runScriptHeadless(kCustom, "1000 move 110 160", "selectcolor #ff0000,#0000ff\n", 5000);
  ASSERT_EQ(r.status, 3) << r.errorReport;
  const Surface& colours = r.engine->surfaces.textSurface;
  auto sum = [&](int top, int channel) {
    long s = 0;
    for (int y = top; y < top + 28; ++y) {
      for (int x = 100; x < 152; ++x) s += colours.picture.row(y)[3 * x + channel];
    }
    return s;
  };
  EXPECT_GT(sum(150, 2), 0) << "the hovered button in red";
  EXPECT_EQ(sum(150, 0), 0);
  EXPECT_GT(sum(100, 0), 0) << "the other in blue";
  EXPECT_EQ(sum(100, 2), 0);
}

struct ErrorCase {
  const char* name;
  const char* body;
  const char* title;
  const char* message;
  const char* define = "";
  const char* events = "1000 click 20 20";
};

class SelectionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SelectionErrors, Reported) {
  const ErrorCase& c = GetParam();
  RunResult r = runScriptHeadless(c.body, c.events, c.define, 30000);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

const ErrorCase kErrorCases[] = {
    {"SelnumNotAVariable", "selnum 5,\"あ\"", "構文エラー", "selnumの第一引数は数値変数です。"},
    {"GetcselnumNotAVariable", "getcselnum $1", "構文エラー", "getcselnumの第一引数は数字変数です。"},
    {"SelectcolorNotAColour", "", "エラー", "selectcolorのパラメータが違います。", "selectcolor #ffffff,red\n"},
    {"NoChoiceLeft", "mov $1,\"\"\nselect $1,*a\n*a", "エラー", "選択肢がひとつもありません。"},
    {"MissingLabel", "select \"あ\",\"い\"", "実行時エラー",
     "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。"},
    {"MissingComma", "select \"あ\" *a", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    {"CselbtnUnknownChoice", "csel \"あ\",*a\n*customsel\ncselbtn 1,1,0,0\n*a", "エラー",
     "cselbtnの選択肢番号1がありません。"},
    {"CselgotoUnknownChoice", "csel \"あ\",*a\n*customsel\ncselgoto -1\n*a", "エラー",
     "cselgotoの選択肢番号-1がありません。"},
    {"SelgosubOverflow",
     "*deep\ninc %1\nif %1<1001 gosub *deep\nselgosub \"あ\",*deep", "スタックエラー",
     "gosub文のせいでスタックが溢れました。"},
    {"RightClickSubroutineOverflow", "*deep\ninc %1\nif %1<1001 gosub *deep\nselect \"あ\",*deep", "スタックエラー",
     "rgosub処理のせいでスタックが溢れました。", "rgosub *deep\n",
     "1000 rclick 20 20"},
};
INSTANTIATE_TEST_SUITE_P(Selections, SelectionErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tesmark::testing
