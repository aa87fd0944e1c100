// Buttons under the headless runner: what each input makes the button wait return, the hover
// pictures on screen, pixel-precise buttons, timeouts on the virtual clock, the link wait and
// the errors. The first statement of *start runs at 505 ms.
#include <gtest/gtest.h>

#include "graphics/bmp.h"
#include "graphics/picture_helpers.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

constexpr Bgr kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0}, kYellow{0, 255, 255};
constexpr Bgr kWhite{255, 255, 255}, kBlack{0, 0, 0}, kMagenta{255, 0, 255};

void writePicture(const GameFolder& folder, const std::string& name, const Surface& s) {
  const std::vector<uint8_t> bytes = encodeBmpFile(s.picture);
  folder.write(name, std::string(bytes.begin(), bytes.end()), true);
}

// The pictures the games below use:
//   btn.bmp     100 x 20, red left half, green right half (hover images of image buttons)
//   two.bmp     two 40 x 20 cells, blue then yellow (sprite buttons)
//   keyed.bmp   two 40 x 40 cells keyed by the magenta top-left pixel: left halves magenta,
//               right halves white (cell 0) and yellow (cell 1)
//   masked.bmp  the same shape with a mask half in each cell instead of a key colour
GameFolder buttonGame(const std::string& body, const std::string& define = "") {
  GameFolder folder;
  folder.write("0.txt", oneFileGame(body, define));
  writePicture(folder, "btn.bmp", surface24(100, 20, [](int x, int) { return x < 50 ? kRed : kGreen; }));
  writePicture(folder, "two.bmp", surface24(80, 20, [](int x, int) { return x < 40 ? kBlue : kYellow; }));
  writePicture(folder, "keyed.bmp", surface24(80, 40, [](int x, int) {
                 const int cx = x % 40;
                 return cx < 20 ? kMagenta : (x < 40 ? kWhite : kYellow);
               }));
  writePicture(folder, "masked.bmp", surface24(160, 40, [](int x, int) {
                 const int cx = x % 80;
                 if (cx < 40) return x < 80 ? kWhite : kYellow;          // the image
                 return cx - 40 < 20 ? kWhite : kBlack;                  // the mask: left transparent
               }));
  return folder;
}

Bgr shown(const RunResult& r, int x, int y) {
  const platform::PixelView v = r.headless->windowPicture();
  const uint8_t* p = v.row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// Two image buttons on black: 1 at (100, 100) showing the red region while hovered, 2 at
// (100, 200) showing the green one; the result in %0, the button timer in %1.
#define TWO_BUTTONS "bg black,1\nbtndef \"btn.bmp\"\nbtn 1,100,100,50,20,0,0\nbtn 2,100,200,50,20,50,0\n"
constexpr const char* kTwoButtons = TWO_BUTTONS;

struct ResultCase {
  const char* name;
  const char* setup;   // before the wait, after kTwoButtons
  const char* wait;    // the wait statement, storing into %0
  const char* events;
  int32_t expected;
  const char* define = "";
};

class ButtonResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ButtonResults, Returns) {
  const ResultCase& c = GetParam();
  GameFolder folder =
      buttonGame(std::string(kTwoButtons) + c.setup + "\n" + c.wait + "\ngetbtntimer %1", c.define);
  RunResult r = runGameHeadless(folder, c.events, 30000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), c.expected);
}

const ResultCase kResultCases[] = {
    {"ClickOnButton", "", "btnwait %0", "1000 click 110 105", 1},
    {"BtndefRemovesTheButtons", "btndef clear", "btnwait %0", "1000 click 110 105", 0},
    {"BtndefResetsTheSettings", "btntime 500\nmaskbtn 5\nbtndef clear\nbtn 1,100,100,50,20,0,0", "btnwait %0",
     "1000 click 110 105", 1},
    {"ClickOnOtherButton", "", "btnwait %0", "1000 click 149 219", 2},
    {"ClickOnNoButton", "", "btnwait %0", "1000 click 300 300", 0},
    {"ClickJustPastTheEdge", "", "btnwait %0", "1000 click 150 105", 0},
    {"RightClick", "", "btnwait %0", "1000 rclick 110 105", -1},
    {"WheelAway", "", "btnwait %0", "1000 wheel 1", -2, "usewheel\n"},
    {"WheelToward", "", "btnwait %0", "1000 wheel -1", -3, "usewheel\n"},
    {"WheelIgnoredWithoutUsewheel", "", "btnwait %0", "1000 wheel 1\n2000 click 110 105", 1},
    {"AboveTheArea", "btnarea 300", "btnwait %0", "500 move 10 400\n1000 move 10 299", -4},
    // The wait begins by reporting where the pointer rests: above the limit, it ends at once.
    {"RestingAboveTheArea", "btnarea 300\nresettimer", "btnwait %0\ngettimer %0", "500 move 10 10", 0},
    {"InsideTheArea", "btnarea 50", "btnwait %0", "500 move 10 60\n1000 move 10 50\n2000 click 110 105", 1},
    {"BelowTheArea", "btnarea -300", "btnwait %0", "1000 move 10 301", -4},
    {"LowestArea", "btnarea -2147483648", "btnwait %0", "1000 move 10 301\n2000 click 110 105", 1},
    {"OnTheLowerLimit", "btnarea -300", "btnwait %0", "1000 move 10 300\n2000 click 110 105", 1},
    {"TimeoutWithoutUsewheel", "btntime 500", "btnwait %0", "", -2},
    {"TimeoutWithUsewheel", "btntimer 500", "btnwait %0", "", -5, "usewheel\n"},
    {"EscWithUseescspc", "", "btnwait %0", "1000 keydown esc\n1100 keyup esc", -10, "useescspc\n"},
    // With an Esc target and a button lit, Esc moves the pointer there and the wait goes on.
    {"EscMovesThePointerToItsTarget", "escoutcursor 305,305\nbtn 3,300,300,10,10,0,0", "btnwait %0",
     "900 move 110 105\n1000 keydown esc\n1100 keyup esc\n1200 char enter", 3, "useescspc\n"},
    {"EscWithATargetButNothingLit", "escoutcursor 305,305", "btnwait %0", "1000 keydown esc\n1100 keyup esc", -10,
     "useescspc\n"},
    {"EscIgnoredWithout", "", "btnwait %0", "1000 keydown esc\n1100 keyup esc\n2000 click 110 105", 1},
    {"SpaceWithUseescspc", "", "btnwait %0", "1000 keydown space\n1000 char space\n1100 keyup space", -11,
     "useescspc\n"},
    // The space character latches a click: on the hovered button.
    {"SpaceClicksWithSpclclk", "spclclk", "btnwait %0",
     "900 move 110 105\n1000 keydown space\n1000 char space\n1100 keyup space", 1, "useescspc\n"},
    {"EnterClicksTheHoveredButton", "", "btnwait %0", "900 move 110 205\n1000 char enter", 2},
    {"PageUp", "getpageup", "btnwait %0", "1000 keydown pageup", -12},
    {"PageUpIgnoredWithout", "", "btnwait %0", "1000 keydown pageup\n1100 keyup pageup\n2000 click 110 105", 1},
    {"PressFiresWithBtndown", "btndown 1", "btnwait %0", "1000 move 110 105\n1000 press left 110 105", 1},
    {"PressWaitsForReleaseWithout", "", "btnwait %0",
     "900 move 110 105\n1000 press left 110 105\n3000 release left 110 105", 1},
    {"MaskedButtonIsInert", "maskbtn 1", "btnwait %0", "1000 click 110 105", 0},
    {"MaskLeavesHigherNumbers", "maskbtn 1", "btnwait %0", "1000 click 110 205", 2},
    {"NegativeNumbersNeverTakePart", "btn -7,300,300,10,10,0,0", "btnwait %0", "1000 click 305 305", 0},
    // Rectangles reaching the ends of the numbers: hit and lit without overflowing anything.
    {"HugeRectangles", "btn 7,2147483600,2147483600,2147483647,2147483647,0,0\nbtn 8,-1000,-1000,2147483647,2147483647,0,0",
     "btnwait %0", "1000 move 110 105\n1100 click 110 105", 8},
    // Sprite buttons take the sprite's position and cell size.
    {"SpriteButton", "lsp 5,\":c/2,0,3;two.bmp\",300,300\nspbtn 5,7", "btnwait %0", "1000 click 339 319", 7},
    {"SpriteButtonIsOneCellWide", "lsp 5,\":c/2,0,3;two.bmp\",300,300\nspbtn 5,7", "btnwait %0",
     "1000 click 340 319", 0},
    {"SpbtnOnAnEmptySlot", "spbtn 5,7\nexistspbtn 6,8", "btnwait %0", "1000 click 0 0", 0},
    {"ExistspbtnOnASprite", "lsp 5,\":c/2,0,3;two.bmp\",300,300\nexistspbtn 5,7", "btnwait %0", "1000 click 301 301", 7},
    {"CellcheckspbtnWithCells", "lsp 5,\":c/2,0,3;two.bmp\",300,300\ncellcheckspbtn 5,7", "btnwait %0",
     "1000 click 301 301", 7},
    {"CellcheckspbtnWithOneCell", "lsp 5,\":c;btn.bmp\",300,300\ncellcheckspbtn 5,7", "btnwait %0",
     "1000 click 301 301", 0},
    {"Spbtn2ReplacesTheSameNumber", "lsp 5,\":c/2,0,3;two.bmp\",300,300\nspbtn2 5,1", "btnwait %0",
     "1000 click 110 105\n2000 click 301 301", 0},
    // In the first button's place the sprite loses against button 2, defined after it.
    {"Spbtn2TakesTheOldPlace", "lsp 5,\":c/2,0,3;two.bmp\",100,200\nspbtn2 5,1", "btnwait %0", "1000 click 110 205",
     2},
    {"Spbtn2AppendsANewNumber", "lsp 5,\":c/2,0,3;two.bmp\",300,300\nspbtn2 5,4", "btnwait %0", "1000 click 110 105", 1},
    {"LastDefinedWinsOverlap", "btn 9,100,100,20,20,0,0", "btnwait %0", "1000 click 110 105", 9},
    {"DelbtnDisablesTheFirstCopy", "btn 1,300,300,10,10,0,0\ndelbtn 1", "btnwait %0", "1000 click 110 105", 0},
    {"DelbtnDisablesTheSecondCopy", "btn 1,300,300,10,10,0,0\ndelbtn 1", "btnwait %0", "1000 click 305 305", 0},
    {"DelbtnLeavesOthers", "delbtn 1", "btnwait %0", "1000 click 110 205", 2},
    {"BtncancelRemovesTheLast", "btncancel 1", "btnwait %0", "1000 click 110 205", 0},
    {"BtncancelKeepsTheFirst", "btncancel 1", "btnwait %0", "1000 click 110 105", 1},
    {"BtncancelBeyondTheList", "btncancel 9", "btnwait %0", "1000 click 110 105", 0},
    // The arrow keys move the pointer from button to button; Enter then clicks.
    {"DownFromNothingGoesToTheFirst", "", "btnwait %0", "1000 keydown down\n1050 keyup down\n1100 char enter", 1},
    {"DownTwice", "", "btnwait %0",
     "1000 keydown down\n1050 keyup down\n1200 keydown down\n1250 keyup down\n1300 char enter", 2},
    {"DownPastTheEndWraps", "", "btnwait %0",
     "900 move 110 205\n1000 keydown down\n1050 keyup down\n1100 char enter", 1},
    {"UpFromNothingGoesToTheLast", "", "btnwait %0", "1000 keydown up\n1050 keyup up\n1100 char enter", 2},
    // Held, the key acts again every 125 ms: 1000, 1125, 1250 from nothing lands on button 1.
    {"HeldDownRepeats", "", "btnwait %0", "1000 keydown down\n1260 keyup down\n1300 char enter", 1},
    {"DownFromNothingToACornerAtZero", "btndef clear\nbtn 5,0,0,10,10,0,0\nbtn 6,300,300,10,10,0,0", "btnwait %0",
     "500 move 200 400\n1000 keydown down\n1050 keyup down\n1100 char enter", 5},
    {"WrapSkipsACornerAtZero", "btndef clear\nbtn 5,0,0,10,10,0,0\nbtn 6,300,300,10,10,0,0", "btnwait %0",
     "900 move 305 305\n1000 keydown down\n1050 keyup down\n1100 char enter", 6},
    {"CtrlEndsTextModeWait", "", "textbtnwait %0", "1000 keydown ctrl\n1000 move 5 5", 0},
    {"CtrlDoesNotEndBtnwait", "", "btnwait %0", "1000 keydown ctrl\n1000 move 5 5\n2000 click 110 105", 1},
    {"SkipModeEndsTextModeWait", "", "textbtnwait %0", "1000 menu 40006", 0},
    // The first click only ends skip mode.
    {"SkipModeDoesNotEndBtnwait", "", "btnwait %0", "1000 menu 40006\n2000 click 110 105\n3000 click 110 105", 1},
    {"AutoclickEndsTextModeWait", "autoclick 700", "textbtnwait %0", "", 0},
    // A click made before the wait began is not the wait's.
    {"EarlierClickIsDrained", "", "btnwait %0", "505 click 110 105\n2000 click 110 205", 2},
    {"ButtonTimerAfterAClick", "resettimer", "btnwait %0\ngetbtntimer %0", "1505 click 110 105", 1000},
    {"ButtonTimerAfterATimeout", "btntime 700", "btnwait %0\ngetbtntimer %0", "", 700},
};
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonResults, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// btnwait frees the buttons after a positive result only; btnwait2 always keeps them.
struct KeepCase {
  const char* name;
  const char* wait;
  const char* first;  // click of the first wait
  int32_t second;     // what a click on button 1 gives in the second wait
};

class ButtonsKept : public ::testing::TestWithParam<KeepCase> {};

TEST_P(ButtonsKept, AfterTheWait) {
  const KeepCase& c = GetParam();
  GameFolder folder = buttonGame(std::string(kTwoButtons) + c.wait + " %0\n" + c.wait + " %1");
  RunResult r = runGameHeadless(folder, std::string("1000 ") + c.first + "\n2000 click 110 105", 30000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(1), c.second);
}

const KeepCase kKeepCases[] = {
    {"BtnwaitRemovesAfterAButton", "btnwait", "click 110 205", 0},
    {"BtnwaitKeepsAfterNoButton", "btnwait", "click 300 300", 1},
    {"BtnwaitKeepsAfterRightClick", "btnwait", "rclick 300 300", 1},
    {"Btnwait2Keeps", "btnwait2", "click 110 205", 1},
};
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonsKept, ::testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the screen shows at a button's corner while the wait still runs (the run stops at 5 s).
struct HoverCase {
  const char* name;
  const char* body;
  const char* events;
  int x, y;
  Bgr expected;
  const char* define = "";
};

class HoverPictures : public ::testing::TestWithParam<HoverCase> {};

TEST_P(HoverPictures, OnScreen) {
  const HoverCase& c = GetParam();
  GameFolder folder = buttonGame(std::string("bg black,1\n") + c.body, c.define);
  RunResult r = runGameHeadless(folder, c.events, 5000);
  ASSERT_EQ(r.status, 3) << r.errorReport;
  EXPECT_EQ(shown(r, c.x, c.y), c.expected);
}

// Sprite 5 (blue cell 0, yellow cell 1) at (100, 100) as button 1; with extended buttons a
// second such sprite 6 at (300, 100) that the default string hides and button 1's string shows
// at cell 1.
#define SPRITE_5 "lsp 5,\":c/2,0,3;two.bmp\",100,100\n"
#define SPRITE_6 "lsp 6,\":c/2,0,3;two.bmp\",300,100\n"
#define EXTENDED SPRITE_5 SPRITE_6 "exbtn_d \"C6\"\nexbtn 5,1,\"P6,1\"\n"

const HoverCase kHoverCases[] = {
    {"ImageButtonHovered", TWO_BUTTONS "btnwait %0", "1000 move 110 105", 100, 100, kRed},
    {"ImageButtonRegionFromTheSource", TWO_BUTTONS "btnwait %0", "1000 move 110 205", 149, 219, kGreen},
    {"ImageButtonLeft", TWO_BUTTONS "btnwait %0", "1000 move 110 105\n1100 move 300 300", 100, 100, kBlack},
    {"ImageButtonMovedToTheOther", TWO_BUTTONS "btnwait %0", "1000 move 110 105\n1100 move 110 205", 100, 100,
     kBlack},
    // `btndef clear` removes the buttons and keeps the picture; an empty name frees it.
    {"BtndefClearKeepsThePicture", TWO_BUTTONS "btndef clear\nbtn 3,100,100,50,20,0,0\nbtnwait %0",
     "1000 move 110 105", 100, 100, kRed},
    {"BtndefEmptyFreesThePicture", TWO_BUTTONS "btndef \"\"\nbtn 3,100,100,50,20,0,0\nbtnwait %0",
     "1000 move 110 105", 100, 100, kBlack},
    {"ImageButtonNotHovered", TWO_BUTTONS "btnwait %0", "1000 move 300 300", 100, 100, kBlack},
    // A pointer resting on a button lights it up at once, unless mode_kanade asks otherwise.
    {"RestingPointerHighlights", TWO_BUTTONS "btnwait %0", "500 move 110 105", 100, 100, kRed},
    {"RestingPointerWithModeKanade", TWO_BUTTONS "btnwait %0", "500 move 110 105", 100, 100, kBlack,
     "mode_kanade\n"},
    {"SpriteButtonAtRest", SPRITE_5 "print 1\nspbtn 5,1\nbtnwait %0", "", 100, 100, kBlue},
    {"SpriteButtonHovered", SPRITE_5 "print 1\nspbtn 5,1\nbtnwait %0", "1000 move 110 105", 100, 100, kYellow},
    {"SpriteButtonLeft", SPRITE_5 "print 1\nspbtn 5,1\nbtnwait %0", "1000 move 110 105\n1100 move 5 5", 100, 100,
     kBlue},
    {"HiddenSpriteButtonShownByTheWait", "lsph 5,\":c/2,0,3;two.bmp\",100,100\nspbtn 5,1\nbtnwait %0", "", 100,
     100, kBlue},
    {"ExtendedDefaultHidesAtRest", EXTENDED "print 1\nbtnwait %0", "", 300, 100, kBlack},
    {"ExtendedHoverRunsItsString", EXTENDED "print 1\nbtnwait %0", "1000 move 110 105", 300, 100, kYellow},
    {"ExtendedHoverCellOne", EXTENDED "print 1\nbtnwait %0", "1000 move 110 105", 100, 100, kYellow},
    {"ExtendedLeftRunsTheDefault", EXTENDED "print 1\nbtnwait %0", "1000 move 110 105\n1100 move 5 5", 300, 100,
     kBlack},
};
INSTANTIATE_TEST_SUITE_P(Buttons, HoverPictures, ::testing::ValuesIn(kHoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// transbtn: extended buttons on keyed and masked sprites count only on their drawn pixels;
// the left half of each cell is transparent.
struct PixelCase {
  const char* name;
  const char* sprite;  // the image tag of sprite 5 at (100, 100)
  int x;               // of the click, at y = 110
  bool precise;
  int32_t expected;
};

class PixelPreciseButtons : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelPreciseButtons, Hit) {
  const PixelCase& c = GetParam();
  const std::string body = std::string("bg black,1\nlsp 5,\"") + c.sprite +
                           "\",100,100\nprint 1\nexbtn_d \"\"\nexbtn_d \"P5\"\nexbtn 5,1,\"\"\n" +
                           (c.precise ? "transbtn\n" : "") + "btnwait %0";
  GameFolder folder = buttonGame(body);
  RunResult r = runGameHeadless(folder, "1000 click " + std::to_string(c.x) + " 110", 30000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), c.expected);
}

const PixelCase kPixelCases[] = {
    {"KeyedOpaquePixel", ":l/2,0,3;keyed.bmp", 130, true, 1},
    {"KeyedKeyPixel", ":l/2,0,3;keyed.bmp", 110, true, 0},
    {"KeyedKeyPixelWithoutTransbtn", ":l/2,0,3;keyed.bmp", 110, false, 1},
    {"ExplicitKeyColour", ":#ff00ff/2,0,3;keyed.bmp", 110, true, 0},
    {"ExplicitKeyColourOpaque", ":#ff00ff/2,0,3;keyed.bmp", 139, true, 1},
    {"MaskedOpaquePixel", ":a/2,0,3;masked.bmp", 130, true, 1},
    {"MaskedTransparentPixel", ":a/2,0,3;masked.bmp", 119, true, 0},
    {"OpaquePictureEverywhere", ":c/2,0,3;keyed.bmp", 101, true, 1},
};
INSTANTIATE_TEST_SUITE_P(Buttons, PixelPreciseButtons, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The links of the message window: `tbtnwait` returns the clicked link's id and empties the list.
struct LinkCase {
  const char* name;
  const char* events;
  int32_t expected;
};

class LinkWaits : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkWaits, Returns) {
  const LinkCase& c = GetParam();
  // The window's first cells start at (8, 16) and are 26 wide: link 7 covers cells 2 and 3.
  RunResult r = runScriptHeadless("!s0ああ<7いい>うう\ntbtnwait %0\ntbtnwait %1", c.events, "", 30000);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(0), c.expected);
  EXPECT_EQ(r.num(1), 0) << "the second wait has no links left";
}

const LinkCase kLinkCases[] = {
    {"ClickOnTheLink", "1000 click 70 20\n2000 click 70 20", 7},
    {"ClickOnTheLinksLastPixel", "1000 click 111 43\n2000 click 70 20", 7},
    {"ClickBesideTheLink", "1000 click 112 20\n2000 click 70 20", 0},
    {"RightClick", "1000 rclick 70 20\n2000 click 70 20", -1},
};
INSTANTIATE_TEST_SUITE_P(Buttons, LinkWaits, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The link under the pointer is underlined in the link colour on the row above the next line;
// leaving it puts the band back.
TEST(Buttons, LinkUnderlinedWhileHovered) {
  const struct {
    const char* events;
    bool underlined;
  } cases[] = {{"1000 move 70 20", true}, {"1000 move 70 20\n1100 move 300 300", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    RunResult r = runScriptHeadless("!s0ああ<7いい>うう\ntbtnwait %0", c.events, "linkcolor 0,255,0\n", 5000);
    ASSERT_EQ(r.status, 3) << r.errorReport;
    // Link 7 runs from x 60 to 112; its underline is the row y = 16 + 28 - 2.
    for (int x : {60, 111}) EXPECT_EQ(shown(r, x, 42) == kGreen, c.underlined) << "x " << x;
    EXPECT_NE(shown(r, 112, 42), kGreen);
    EXPECT_NE(shown(r, 60, 43), kGreen);
  }
}

// The errors of the buttons: title and message.
struct ErrorCase {
  const char* name;
  const char* body;
  const char* title;
  const char* message;
};

class ButtonErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ButtonErrors, Reported) {
  const ErrorCase& c = GetParam();
  GameFolder folder = buttonGame(c.body);
  RunResult r = runGameHeadless(folder, "1000 move 110 105\n1000 click 110 105", 30000);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

const ErrorCase kErrorCases[] = {
    {"ExtendedWithoutDefault", SPRITE_5 "exbtn 5,1,\"P5\"\nbtnwait %0", "エラー",
     "exbtn命令を使ったときには必ずexbtn_d命令も必要です。"},
    {"BadShowHideString", SPRITE_5 "exbtn_d \"C5\"\nexbtn 5,1,\"X5\"\nbtnwait %0", "エラー",
     "拡張ボタン指定が間違っています。"},
    {"NumberTooLongInString", SPRITE_5 "exbtn_d \"C1234567890123456789\"\nexbtn 5,1,\"\"\nbtnwait %0", "構文エラー",
     "数字が長すぎます。:1234567890123456789"},
    {"BtnwaitNotAVariable", "btnwait 5", "構文エラー", "btnwaitの第一引数は数字変数です。"},
    {"Btnwait2NotAVariable", "btnwait2 $5", "構文エラー", "btnwaitの第一引数は数字変数です。"},
    {"TextbtnwaitNotAVariable", "textbtnwait 5", "構文エラー", "textbtnwaitの第一引数は数字変数です。"},
    {"SelectbtnwaitNotAVariable", "selectbtnwait 5", "構文エラー", "textbtnwaitの第一引数は数字変数です。"},
    {"TbtnwaitNotAVariable", "tbtnwait 5", "構文エラー", "tbtnwaitの第一引数は数字変数です。"},
    {"GetbtntimerNotAVariable", "getbtntimer 5", "構文エラー", "getbtntimerの第一引数は数字変数です。"},
    {"NegativeButtonSize", "btn 1,10,10,-5,10,0,0", "エラー", "btn命令の大きさと画像の位置は0以上の数です。"},
    {"NegativeSourcePosition", "btn 1,10,10,5,10,0,-1", "エラー", "btn命令の大きさと画像の位置は0以上の数です。"},
    {"SpriteNumberOutOfRange", "spbtn 256,1", "エラー", "スプライト番号256は0から255の範囲にありません。"},
    {"TooManyButtons", "for %1=0 to 256\nbtn %1,0,0,1,1,0,0\nnext", "エラー", "ボタンは256個までしか定義できません。"},
    {"MissingComma", "btn 1,10,10 5,10,0,0", "構文エラー", "コンマが必要なところにコンマが有りません。"},
};
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The button wait takes the message window off the screen, unless btnnowindowerase or text mode
// keeps it.
TEST(Buttons, MessageWindowDuringTheWait) {
  const struct {
    const char* wait;
    const char* define;
    bool visible;
  } cases[] = {{"btnwait %0", "", false},
               {"btnwait %0", "btnnowindowerase\n", true},
               {"textbtnwait %0", "", true},
               {"selectbtnwait %0", "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.wait) + " " + c.define);
    GameFolder folder = buttonGame(std::string(TWO_BUTTONS) + "!s0あいう\n" + c.wait, c.define);
    RunResult r = runGameHeadless(folder, "", 5000);
    ASSERT_EQ(r.status, 3) << r.errorReport;
    EXPECT_EQ(r.engine->text.windowVisible, c.visible);
  }
}

// An image button whose region lies partly outside the button picture copies only what is
// there; a button picture that is missing with noloaderror highlights nothing.
TEST(Buttons, HoverRegionOutsideThePictureReadsNothingOutside) {
  GameFolder folder = buttonGame("bg black,1\nbtndef \"btn.bmp\"\nbtn 1,100,100,80,40,60,10\nbtnwait %0");
  RunResult r = runGameHeadless(folder, "1000 move 110 105", 5000);
  ASSERT_EQ(r.status, 3) << r.errorReport;
  EXPECT_EQ(shown(r, 100, 100), kGreen);
  EXPECT_EQ(shown(r, 100, 115), kBlack) << "below the picture's last row";
  EXPECT_EQ(shown(r, 150, 100), kBlack) << "right of the picture's last column";
}

}  // namespace
}  // namespace tesmark::testing
