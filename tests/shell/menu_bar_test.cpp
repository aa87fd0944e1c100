// The menu bar headless: the standard bar and the define block's own, each menu command's
// effect on its setting and its check marks, the script's menu commands, and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "shell/menu_bar.h"
#include "shell/menu_settings.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

using platform::MenuItem;

// Searches depth first and returns the first match, or null when the id is nowhere in the tree.
// The pointer points into `items`, so it is good only while that vector lives unchanged.
const MenuItem* findItem(const std::vector<MenuItem>& items, int id) {
  for (const MenuItem& item : items) {
    // A popup is searched through its children and its own id is not compared. An item with an
    // empty label is passed over even if its id is equal, which matters because 0 is a real
    // command here: the first font.
    if (item.isPopup()) {
      if (const MenuItem* found = findItem(item.children, id)) return found;
    } else if (item.id == id && !item.labelUtf8.empty()) {
      return &item;
    }
  }
  return nullptr;
}

// The check marks of `ids` in the bar the window shows: 1 checked, 0 not, -1 no such item.
std::vector<int> marks(const RunResult& r, std::initializer_list<int> ids) {
  std::vector<int> out;
  for (int id : ids) {
    const MenuItem* item = findItem(r.headless->menuBar(), id);
    // -1 keeps "the bar has no such item" apart from "the item is there but unchecked", so a test
    // can also assert that an item is absent.
    out.push_back(item ? item->checked : -1);
  }
  return out;
}

// Lists one level only. To check the inside of a popup, pass its `children`.
std::vector<std::string> labels(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const MenuItem& item : items) out.push_back(item.labelUtf8);
  return out;
}

// The game waits two seconds, then ends; the events choose menu commands meanwhile.
RunResult runMenuEvents(const std::string& events, const std::string& define = "automode\n") {
  // Events timed from 600 to 800 fall inside the wait, so the commands arrive while the script is
  // still running. The default define block turns on `automode`, which the standard bar needs
  // before it offers the volume dialog.
  return runScriptHeadless("wait 2000\n", events, define);
}

// Each case plays a game of its own from the default settings, then checks the engine's setting
// and the marks in the displayed bar side by side. A command that changed one without the other
// would fail.
TEST(MenuCommands, EachCommandSetsItsSettingAndItsCheckMarks) {
  struct Case {
    const char* name;
    std::string events;
    std::function<void(const RunResult&)> check;
  };
  const Case cases[] = {
      {"full screen, then window", "600 menu 40002\n",
       [](const RunResult& r) {
         EXPECT_TRUE(r.headless->fullScreen());
         EXPECT_EQ(marks(r, {40002, 40003}), (std::vector<int>{1, 0}));
       }},
      {"window again", "600 menu 40002\n700 menu 40003\n",
       [](const RunResult& r) {
         EXPECT_FALSE(r.headless->fullScreen());
         EXPECT_EQ(marks(r, {40002, 40003}), (std::vector<int>{0, 1}));
       }},
      {"Alt+Enter's command toggles", "600 menu 40029\n700 menu 40029\n800 menu 40029\n",
       [](const RunResult& r) {
         // The game starts in a window, so three toggles give full screen, window, full screen. A
         // command that only ever switched to full screen would pass with one event, but the
         // "window again" state in the middle is not observed here.
         EXPECT_TRUE(r.headless->fullScreen());
         EXPECT_EQ(marks(r, {40002, 40003}), (std::vector<int>{1, 0}));
       }},
      {"one page", "600 menu 40007\n",
       [](const RunResult& r) {
         EXPECT_TRUE(r.engine->text.onePageAtATime);
         EXPECT_EQ(marks(r, {40007, 40008}), (std::vector<int>{1, 0}));
       }},
      {"one page, then default", "600 menu 40007\n700 menu 40008\n",
       [](const RunResult& r) {
         EXPECT_FALSE(r.engine->text.onePageAtATime);
         EXPECT_EQ(marks(r, {40007, 40008}), (std::vector<int>{0, 1}));
       }},
      {"text slow", "600 menu 40014\n",
       [](const RunResult& r) {
         // The stored speed counts from 0 in the order of the ids: 40014 gives 0 and 40016 gives
         // 2.
         EXPECT_EQ(r.engine->text.menuSpeed, 0);
         EXPECT_EQ(marks(r, {40014, 40015, 40016}), (std::vector<int>{1, 0, 0}));
       }},
      {"text fast", "600 menu 40016\n",
       [](const RunResult& r) {
         EXPECT_EQ(r.engine->text.menuSpeed, 2);
         EXPECT_EQ(marks(r, {40014, 40015, 40016}), (std::vector<int>{0, 0, 1}));
       }},
      {"wave off", "600 menu 40018\n",
       [](const RunResult& r) {
         EXPECT_FALSE(r.engine->sound->waveOutputOn);
         EXPECT_EQ(marks(r, {40017, 40018}), (std::vector<int>{0, 1}));
       }},
      {"wave off, then on", "600 menu 40018\n700 menu 40017\n",
       [](const RunResult& r) {
         EXPECT_TRUE(r.engine->sound->waveOutputOn);
         EXPECT_EQ(marks(r, {40017, 40018}), (std::vector<int>{1, 0}));
       }},
      {"CD off", "600 menu 40022\n",
       [](const RunResult& r) {
         EXPECT_FALSE(r.engine->sound->cd.useOn);
         EXPECT_EQ(marks(r, {40021, 40022}), (std::vector<int>{0, 1}));
       }},
      {"CD off, then on", "600 menu 40022\n700 menu 40021\n",
       [](const RunResult& r) {
         EXPECT_TRUE(r.engine->sound->cd.useOn);
         EXPECT_EQ(marks(r, {40021, 40022}), (std::vector<int>{1, 0}));
       }},
      {"read-skip off (no item in the standard bar)", "600 menu 40026\n",
       [](const RunResult& r) {
         EXPECT_FALSE(r.engine->text.kidokuMode);
         // Commands are carried out by id, whether or not the bar has an item for them: the
         // setting changes although both lookups give -1.
         EXPECT_EQ(marks(r, {40025, 40026}), (std::vector<int>{-1, -1}));
       }},
      {"the volume dialog sets the three attenuations", "600 menu 40024\n600 answer 10 20 130\n",
       [](const RunResult& r) {
         EXPECT_EQ(r.engine->audio->voiceAttenuation, 10);
         EXPECT_EQ(r.engine->audio->seAttenuation, 20);
         // The answer's three numbers are voice, sound effects and MP3 in that order. 10 and 20
         // are kept as given, while 130 is limited to 100.
         EXPECT_EQ(r.engine->audio->mp3Attenuation, 100);
       }},
      {"an unknown command changes nothing", "600 menu 39999\n600 menu 998\n",
       [](const RunResult& r) {
         // Font commands are small ids counted from 0, so the default font still being marked
         // shows that 998 did not select a face.
         EXPECT_EQ(marks(r, {40004}), (std::vector<int>{1}));
         EXPECT_EQ(r.status, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    // Standard error is captured because headless dialogs print their text there. The capture must
    // be ended in each round, since GoogleTest allows one standard error capture at a time.
    RunResult r = runMenuEvents(c.events);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 0) << r.errorReport;
    c.check(r);
  }
}

// With `autoclick` set, the command leaves both the setting and the marks at their defaults
// instead of reporting an error.
TEST(MenuCommands, OnePageIsRefusedWhileAutoclickIsOn) {
  RunResult r = runScriptHeadless("autoclick 500\nwait 2000\n", "600 menu 40007\n");
  EXPECT_FALSE(r.engine->text.onePageAtATime);
  EXPECT_EQ(marks(r, {40007, 40008}), (std::vector<int>{0, 1}));
}

TEST(MenuCommands, FontItemsChooseTheRequestedFace) {
  RunResult r = runMenuEvents("600 menu 0\n");
  // The list depends on the fonts installed on the machine running the test, so it can be empty. A
  // font's command id is its index in this list, which is why command 0 must request `fonts[0]`.
  const std::vector<std::string>& fonts = r.engine->menuBar->fonts;
  if (fonts.empty()) GTEST_SKIP() << "no fixed-pitch Japanese face installed";
  EXPECT_EQ(r.engine->text.requestedFace, fonts[0]);
  EXPECT_EQ(marks(r, {0, kCommandDefaultFont}), (std::vector<int>{1, 0}));
  // The font popup lists the faces before デフォルト.
  const MenuItem& popup = r.headless->menuBar()[1];
  // The extra child is the default entry, which comes after the faces.
  ASSERT_EQ(popup.children.size(), fonts.size() + 1);
  EXPECT_EQ(popup.children.back().labelUtf8, "デフォルト");

  // Command 40004 takes the choice back: the requested face equals the default face again and the
  // mark moves with it.
  RunResult back = runMenuEvents("600 menu 0\n700 menu 40004\n");
  EXPECT_EQ(back.engine->text.requestedFace, back.engine->text.defaultFace);
  EXPECT_EQ(marks(back, {0, kCommandDefaultFont}), (std::vector<int>{0, 1}));
}

TEST(MenuCommands, ResetAsksAndRestartsTheGameOnYes) {
  for (const char* answer : {"yes", "no"}) {
    SCOPED_TRACE(answer);
    ::testing::internal::CaptureStderr();
    RunResult r = runScriptHeadless("add %200,1\nwait 2000\n", std::string("600 menu 40028\n600 answer ") + answer + "\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "リセット確認\nリセットしますか？\n");
    // %200 keeps its value through a reset, so it counts how often the script started. With "yes"
    // the first run makes it 1, the restart adds 1 again and gives 2; with "no" the single run
    // leaves 1.
    EXPECT_EQ(r.num(200), answer == std::string("yes") ? 2 : 1);
  }
}

// The same command, 40005, has two effects. Normally it prints the title and the `versionstr`
// lines; when the game folder holds `debug.314` it opens the variable editor instead.
TEST(MenuCommands, VersionShowsTheVersionLinesOrTheVariableEditorWithTheDebugMarker) {
  ::testing::internal::CaptureStderr();
  RunResult r = runScriptHeadless("wait 2000\n", "600 menu 40005\n", "versionstr \"ゲーム\",\"作者\"\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "バージョン情報\nゲーム\n作者\n");

  GameFolder game;
  game.write("0.txt", oneFileGame("wait 2000\n"));
  game.write("debug.314", "");
  // The editor takes two answers in turn, first the variable's number and then its new value, so 7
  // and -42 set %7 to -42.
  RunResult editor = runGameHeadless(game, "600 menu 40005\n600 answer 7\n600 answer -42\n");
  EXPECT_EQ(editor.num(7), -42);
}

// A folder can be answered by name or by number, and "2" means 盤2 here. The default entry clears
// the choice to an empty string, and cancelling keeps the earlier one.
TEST(MenuCommands, TheCdDriveDialogChoosesAFolderOfTracksOrTheDefault) {
  struct Case {
    const char* events;
    const char* drive;
  } cases[] = {
      {"600 menu 40020\n600 answer 盤2\n", "盤2"},
      {"600 menu 40020\n600 answer 2\n", "盤2"},
      {"600 menu 40020\n600 answer 盤2\n700 menu 40020\n700 answer デフォルト\n", ""},
      {"600 menu 40020\n600 answer 盤2\n700 menu 40020\n700 answer cancel\n", "盤2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    GameFolder game;
    game.write("0.txt", oneFileGame("wait 2000\n"));
    std::filesystem::create_directories(game.dir / "盤1");
    std::filesystem::create_directories(game.dir / "盤2");
    // This folder gets no track file, unlike the other two, which hold a WAV and an Ogg track.
    std::filesystem::create_directories(game.dir / "絵");
    game.write("盤1/track01.wav", "");
    game.write("盤2/track01.ogg", "");
    RunResult r = runGameHeadless(game, c.events);
    EXPECT_EQ(r.status, 0) << r.errorReport;
    // The engine keeps the folder name in Shift_JIS, so it is converted before comparing it with
    // the UTF-8 literal.
    EXPECT_EQ(platform::sjisToUtf8(r.engine->sound->cd.drive), c.drive);
  }
}

// Both folders hold a track, so only `zebu.ico` tells them apart. The caption alone is not enough:
// without `resetmenu` the drive stays empty.
TEST(CustomMenuBar, AZebuCaptionTakesTheCdFolderThatHoldsZebuIco) {
  for (bool custom : {true, false}) {
    SCOPED_TRACE(custom);
    GameFolder game;
    game.write("0.txt", oneFileGame("", std::string("caption \"ZEBU game\"\n") + (custom ? "resetmenu\n" : "")));
    for (const char* folder : {"盤1", "盤2"}) std::filesystem::create_directories(game.dir / folder);
    game.write("盤1/track01.wav", "");
    game.write("盤2/track01.wav", "");
    game.write("盤2/zebu.ico", "");
    RunResult r = runGameHeadless(game, "");
    EXPECT_EQ(platform::sjisToUtf8(r.engine->sound->cd.drive), custom ? "盤2" : "");
  }
}

TEST(MenuCommands, SkipModeStartsFromTheMenu) {
  RunResult r = runScriptHeadless("wait 2000\n", "600 menu 40006\n");
  EXPECT_TRUE(r.engine->input.skipMode);
}

// No events are given, so the script's own command is the only possible cause of the effect.
TEST(MenuCommands, ScriptMenuCommandsAreCarriedOutBeforeTheScriptGoesOn) {
  struct Case {
    const char* word;
    std::function<bool(const RunResult&)> effect;
  } cases[] = {
      {"menu_full", [](const RunResult& r) { return r.headless->fullScreen(); }},
      {"menu_click_page", [](const RunResult& r) { return r.engine->text.onePageAtATime; }},
      {"menu_cd_off", [](const RunResult& r) { return !r.engine->sound->cd.useOn; }},
      {"menu_automode", [](const RunResult& r) { return r.engine->input.autoMode; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // `end` right after the command: its effect must already be there.
    RunResult r = runScriptHeadless(std::string(c.word) + "\n", "", "automode\n");
    EXPECT_EQ(r.status, 0) << r.errorReport;
    EXPECT_TRUE(c.effect(r));
  }
  RunResult back = runScriptHeadless("menu_full\nmenu_window\n", "");
  EXPECT_FALSE(back.headless->fullScreen());
}

// The setting adds two things: the auto mode item before CD-DA, and the dialog entry at the end of
// the volume popup. The volume popup stays at index 4 either way, because the auto mode item comes
// after it.
TEST(StandardMenuBar, AutoModeAndTheVolumeDialogNeedTheAutomodeSetting) {
  RunResult with = runScriptHeadless("", "", "automode\n");
  EXPECT_EQ(labels(with.headless->menuBar()),
            (std::vector<std::string>{"画面", "フォント", "表示形式", "文字速度", "ボリューム", "選択肢まで進む",
                                      "オートモード", "CD-DA", "バージョン情報", "終了"}));
  EXPECT_EQ(labels(with.headless->menuBar()[4].children), (std::vector<std::string>{"オン", "オフ", "ボリューム"}));
  // These are the defaults, one marked item per group: window, default paging, normal speed, wave
  // on, CD on and default font. The next line checks that their alternatives are unmarked.
  EXPECT_EQ(marks(with, {40003, 40008, 40015, 40017, 40021, 40004}), (std::vector<int>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(marks(with, {40002, 40007, 40014, 40016, 40018, 40022}), (std::vector<int>{0, 0, 0, 0, 0, 0}));

  RunResult without = runScriptHeadless("", "");
  EXPECT_EQ(labels(without.headless->menuBar()),
            (std::vector<std::string>{"画面", "フォント", "表示形式", "文字速度", "ボリューム", "選択肢まで進む",
                                      "CD-DA", "バージョン情報", "終了"}));
  EXPECT_EQ(labels(without.headless->menuBar()[4].children), (std::vector<std::string>{"オン", "オフ"}));
}

// Every insertion goes to the front of its level, so the bar reads in reverse order of the script.
// Depth 1 means the popup at the front of the bar, here 設定, which receives 遅い, then 速い, then 書体.
// 消える is then put in front of the bar and `killmenu 0` removes it again, leaving three items. The
// upper-case TEXTFAST shows that case does not matter in the command words.
TEST(CustomMenuBar, InsertionsGoToTheFrontAndReachPopupsByDepth) {
  RunResult r = runScriptHeadless("", "",
                                  "resetmenu\n"
                                  "insertmenu \"終了\",end\n"
                                  "insertmenu \"全画面\",full\n"
                                  "insertmenu \"設定\",sub\n"
                                  "insertmenu \"遅い\",textslow,1\n"
                                  "insertmenu \"速い\",TEXTFAST,1\n"
                                  "insertmenu \"書体\",font,1\n"
                                  "insertmenu \"消える\",skip\n"
                                  "killmenu 0\n"
                                  "kidokumode 0\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const std::vector<MenuItem>& bar = r.headless->menuBar();
  EXPECT_EQ(labels(bar), (std::vector<std::string>{"設定", "全画面", "終了"}));
  EXPECT_EQ(bar[1].id, kCommandFullScreen);
  EXPECT_EQ(bar[2].id, kCommandExit);
  ASSERT_EQ(bar[0].children.size(), 3u);
  EXPECT_EQ(bar[0].children[0].labelUtf8, "書体");
  EXPECT_TRUE(bar[0].children[0].isPopup());
  // The word `font` makes a popup that is filled with the faces and ends with the default entry,
  // as in the standard bar.
  EXPECT_EQ(bar[0].children[0].children.back().labelUtf8, "デフォルト");
  EXPECT_EQ(labels({bar[0].children[1], bar[0].children[2]}), (std::vector<std::string>{"速い", "遅い"}));
  // The marks follow the settings: normal speed has no item, so neither speed item is marked.
  EXPECT_EQ(marks(r, {40014, 40016, 40004}), (std::vector<int>{0, 0, 1}));
}

TEST(CustomMenuBar, MarksFollowTheSettingsWhenTheBarIsBuilt) {
  RunResult r = runScriptHeadless("", "",
                                  "resetmenu\n"
                                  "insertmenu \"既読スキップしない\",kidokuoff\n"
                                  "insertmenu \"既読スキップ\",kidokuon\n"
                                  "kidokumode 0\n");
  // `kidokumode 0` comes after both insertions, yet the marks show it, so they are not fixed at
  // the moment an item is inserted.
  EXPECT_EQ(marks(r, {40025, 40026}), (std::vector<int>{0, 1}));
  RunResult on = runScriptHeadless("", "600 menu 40025\n", "resetmenu\ninsertmenu \"a\",kidokuon\ninsertmenu \"b\",kidokuoff\n");
  EXPECT_EQ(marks(on, {40025, 40026}), (std::vector<int>{1, 0}));
}

// Each define block breaks one rule: insert before `resetmenu`, `resetmenu` twice, a missing
// comma, an unknown command word. Only the missing comma is titled as a syntax error. The script
// body is empty, so the error can come from the define block alone.
TEST(CustomMenuBar, ErrorsOfTheDefineBlock) {
  struct Case {
    const char* define;
    const char* title;
    const char* message;
  } cases[] = {
      {"insertmenu \"a\",end\n", "エラー", "resetmenuを使わないとメニューをカスタムできません。"},
      {"resetmenu\nresetmenu\n", "エラー", "resetmenuは一度だけしか使えません。"},
      {"resetmenu\ninsertmenu \"a\" end\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
      {"resetmenu\ninsertmenu \"a\",nothing\n", "エラー", "メニューカスタマイズ指定が間違っています。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.define);
    RunResult r = runScript("", c.define);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errorTitle, c.title);
    EXPECT_EQ(r.errorMessage, c.message);
  }
}

TEST(Closing, TheConfirmationAnsweredNoGoesOnAndYesEnds) {
  ::testing::internal::CaptureStderr();
  // %1 is set only after the wait, so it tells whether the game went on past the question at 600.
  RunResult no = runScriptHeadless("wait 1000\nmov %1,1\n", "600 close\n600 answer no\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "終了確認\n終了しますか？\n");
  EXPECT_EQ(no.status, 0);
  EXPECT_EQ(no.num(1), 1);

  ::testing::internal::CaptureStderr();
  // The exit command asks the same kind of question as closing the window. Answered with yes, it
  // ends the game inside the wait: %1 stays 0 and the clock has not reached 1000.
  RunResult yes = runScriptHeadless("wait 1000\nmov %1,1\n", "600 menu 40001\n600 answer yes\n");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(yes.status, 0);
  EXPECT_EQ(yes.num(1), 0);
  EXPECT_LT(yes.headless->ticks(), 1000u);
}

}  // namespace
}  // namespace tesmark::testing
