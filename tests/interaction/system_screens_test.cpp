// The system screens driven by clicks, as a player uses them: the save and load screens with
// their confirmation, the slot labels, and the right-click menu of `rmenu` items.
#include <gtest/gtest.h>

#include <filesystem>

#include "interaction/system_screens.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;

// On a 640 x 480 screen with the menu font's pitches 26 x 28 and nine slots: the first slot's
// line, the second's, and the yes and no items.
constexpr const char* kFirstSlot = "200 165";
constexpr const char* kSecondSlot = "200 193";
constexpr const char* kYes = "240 275";
constexpr const char* kNo = "390 275";

std::string at(int ms, const char* what, const char* where) {
  return std::to_string(ms) + " " + what + " " + where + "\n";
}

TEST(SystemScreens, SavingAsksAndNoGoesBackToTheSaveScreen) {
  GameFolder folder;
  folder.write("0.txt", oneFileGame("mov %1,7\nsystemcall save\nmov %2,1"));
  // Slot 1, then no: the save screen again; slot 2, then yes.
  const std::string events = at(1000, "click", kFirstSlot) + at(1500, "click", kNo) + at(2000, "click", kSecondSlot) +
                             at(2500, "click", kYes);
  RunResult r = runGameHeadless(folder, events);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_FALSE(fs::exists(folder.dir / "save1.dat"));
  EXPECT_TRUE(fs::exists(folder.dir / "save2.dat"));
  EXPECT_EQ(r.num(2), 1) << "the game went on";
}

TEST(SystemScreens, CancellingTheSaveScreenReturnsToTheGame) {
  GameFolder folder;
  folder.write("0.txt", oneFileGame("systemcall save\nmov %2,1"));
  RunResult r = runGameHeadless(folder, at(1000, "rclick", kFirstSlot));
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_FALSE(fs::exists(folder.dir / "save1.dat"));
  EXPECT_EQ(r.num(2), 1);
}

TEST(SystemScreens, LoadingAnEmptySlotIsRefusedAndAFullOneLoads) {
  GameFolder folder;
  folder.write("0.txt", oneFileGame("mov %1,5\nsavegame 1\nif %200==1 end\nmov %200,1\nmov %1,6\n"
                                    "systemcall load\nmov %1,99"));
  // The empty second slot first (refused), then the first slot, then yes.
  const std::string events = at(1000, "click", kSecondSlot) + at(1500, "click", kFirstSlot) + at(2000, "click", kYes);
  RunResult r = runGameHeadless(folder, events);
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(1), 5) << "the game came back from the save";
  EXPECT_EQ(r.num(200), 1);
}

TEST(SystemScreens, SlotLabels) {
  GameFolder folder;
  // Saved 2 min 5 s after the headless clock's 2000-01-01 00:00.
  folder.write("0.txt", oneFileGame("wait 125000\nsavegame 1"));
  RunResult r = runGameHeadless(folder, "");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  bool exists = false;
  EXPECT_EQ(platform::sjisToUtf8(slotLabel(*r.engine, 1, 9, exists)), "しおり１　１月　１日　０時０２分");
  EXPECT_TRUE(exists);
  EXPECT_EQ(platform::sjisToUtf8(slotLabel(*r.engine, 2, 12, exists)), "しおり　２");
  EXPECT_FALSE(exists);
  EXPECT_EQ(platform::sjisToUtf8(slotLabel(*r.engine, 12, 12, exists)), "しおり１２");
}

// The menu of three items centred: lines at y 212, 240 and 268 from x 281.
TEST(SystemScreens, TheRightClickMenuChoosesAnAction) {
  const std::string define = "rmenu \"セーブ\",save,\"ロード\",load,\"終了\",reset\n";
  struct Case {
    const char* what;
    std::string events;
    int starts;    // times *start was entered
    bool saved;
  };
  const Case cases[] = {
      {"cancelled", at(1000, "rclick", "300 220"), 1, false},
      {"save, slot 1, yes", at(1000, "click", "300 220") + at(1500, "click", kFirstSlot) + at(2000, "click", kYes), 1,
       true},
      {"the end, yes: back to the title", at(1000, "click", "300 275") + at(1500, "click", kYes), 2, false},
      {"the end, no: the menu again, then cancelled", at(1000, "click", "300 275") + at(1500, "click", kNo) +
                                                          at(2000, "rclick", "300 220"),
       1, false},
  };
  for (const Case& c : cases) {
    GameFolder folder;
    folder.write("0.txt", oneFileGame("add %201,1\nif %201>1 end\nsystemcall rmenu\nmov %202,1", define));
    RunResult r = runGameHeadless(folder, c.events);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.errorReport;
    EXPECT_EQ(r.num(201), c.starts) << c.what;
    EXPECT_EQ(fs::exists(folder.dir / "save1.dat"), c.saved) << c.what;
  }
}

// A right click in a wait opens the menu; what the menu did ends the wait: a return to the
// title starts the game again, a loaded game goes on from its save.
TEST(SystemScreens, TheMenuFromAClickWaitAndASelection) {
  const std::string define = "rmenu \"セーブ\",save,\"ロード\",load,\"終了\",reset\n";
  struct Case {
    const char* what;
    const char* body;
    std::string events;
    int starts;
    int marker;  // %1 at the end
  };
  const Case cases[] = {
      {"back to the title from a click wait", "add %201,1\nif %201>1 end\nmov %1,1\nあ@\nmov %1,2",
       at(1000, "rclick", "5 5") + at(1500, "click", "300 275") + at(2000, "click", kYes), 2, 0},
      {"a game loaded in a click wait goes on from its save",
       "mov %1,5\nsavegame 1\nif %200==1 end\nmov %200,1\nmov %1,6\nあ@\nmov %1,7",
       at(1000, "rclick", "5 5") + at(1500, "click", "300 247") + at(2000, "click", kFirstSlot) +
           at(2500, "click", kYes),
       0, 5},
      {"a game loaded in a selection goes on from its save",
       "mov %1,5\nsavegame 1\nif %200==1 end\nmov %200,1\nmov %1,6\nselect \"はい\",*a,\"いいえ\",*a\n*a\nmov %1,7",
       at(1000, "rclick", "5 5") + at(1500, "click", "300 247") + at(2000, "click", kFirstSlot) +
           at(2500, "click", kYes),
       0, 5},
  };
  for (const Case& c : cases) {
    GameFolder folder;
    folder.write("0.txt", oneFileGame(c.body, define));
    RunResult r = runGameHeadless(folder, c.events);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.errorReport;
    if (c.starts) {
      EXPECT_EQ(r.num(201), c.starts) << c.what;
    }
    if (c.marker) {
      EXPECT_EQ(r.num(1), c.marker) << c.what;
    }
  }
}

TEST(SystemScreens, RmodeZeroSilencesTheRightClick) {
  RunResult r = runScriptHeadless("rmode 0\nあ@\nmov %1,1", at(1000, "rclick", "5 5") + at(1500, "click", "5 5"),
                                  "rmenu \"終了\",reset\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(r.num(1), 1) << "the click after the ignored right click ended the wait";
}

TEST(SystemScreens, SystemcallWords) {
  RunResult r = runScriptHeadless("systemcall nonsense", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "systemcall命令へのパラメータが間違っています。");
  RunResult alone = runScriptHeadless("systemcall savedlg", "");
  EXPECT_EQ(alone.status, 1) << "savedlg needs its string";
}

}  // namespace
}  // namespace tesmark::testing
