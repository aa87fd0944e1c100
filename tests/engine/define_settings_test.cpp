// The define block's settings: every define-only word accepted there with its value stored where
// its subsystem reads it, and refused after `game` as a word that names no command; the command
// table as a whole (every word once, define-only words exactly these).
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "audio/audio_settings.h"
#include "engine/subsystem.h"
#include "graphics/picture_helpers.h"
#include "interaction/interaction_settings.h"
#include "persist/persist_settings.h"
#include "platform/bmp_file.h"
#include "shell/menu_settings.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

// The engine keeps script text in Shift_JIS while the literals here are UTF-8, so an expected
// setting has to be converted before comparing. The error titles and messages of a RunResult are
// compared with the UTF-8 literals directly.
std::string sjis(const std::string& utf8) { return platform::utf8ToSjis(utf8); }

// One define-only word with a statement that uses it. `line` may hold several statements when the
// word needs others before it, but the tested word must be in the last one, since UnknownAfterGame
// runs only that. `word` also serves as the test name, so it has to be made of letters, digits and
// underscores.
struct DefineCase {
  const char* word;
  const char* line;  // the statement in the define block
  std::function<void(const Engine&)> check;
};

// In the order the define-only words are listed for game authors.
const DefineCase kDefineCases[] = {
    {"noloaderror", "noloaderror", [](const Engine& e) { EXPECT_TRUE(e.switches.noLoadError); }},
    {"rgosub", "rgosub *rclick",
     [](const Engine& e) {
       // `rgosub` sets two things: the mode, which says what a right click does, and the label,
       // kept without its star.
       EXPECT_EQ(e.rightClick->mode, RightClickMode::Subroutine);
       EXPECT_EQ(e.rightClick->subroutineLabel, "rclick");
     }},
    {"textgosub", "textgosub *tx",
     [](const Engine& e) {
       EXPECT_EQ(e.text.textgosubLabel, "tx");
       // The label alone is not enough: the run state carries a separate flag that must be
       // switched on with it.
       EXPECT_TRUE(e.run.textSubroutine);
     }},
    {"savenumber", "savenumber 12", [](const Engine& e) { EXPECT_EQ(e.saves->savenumber, 12); }},
    {"spfont", "spfont \"ＭＳ 明朝\",20,22,24,1,1,0",
     [](const Engine& e) {
       EXPECT_EQ(e.images.spriteFont.faceSjis, sjis("ＭＳ 明朝"));
       EXPECT_EQ(e.images.spriteFont.width, 20);
     }},
    {"resetmenu", "resetmenu", [](const Engine& e) { EXPECT_TRUE(e.menuBar->customised); }},
    {"insertmenu", "resetmenu\ninsertmenu \"設定\",sub\ninsertmenu \"終了\",END,1",
     [](const Engine& e) {
       // Asserted before the edits are indexed, as a missing one would make the accesses below run
       // past the end.
       ASSERT_EQ(e.menuBar->edits.size(), 2u);
       EXPECT_EQ(e.menuBar->edits[0].kind, MenuEdit::Kind::InsertSubPopup);
       EXPECT_EQ(e.menuBar->edits[0].caption, sjis("設定"));
       EXPECT_EQ(e.menuBar->edits[1].kind, MenuEdit::Kind::Insert);
       // The menu word is found although it is written in capitals here. The last argument, 1,
       // becomes the depth of the entry.
       EXPECT_EQ(e.menuBar->edits[1].command, 40001);
       EXPECT_EQ(e.menuBar->edits[1].depth, 1);
     }},
    {"mode_ext", "mode_ext", [](const Engine& e) { EXPECT_TRUE(e.switches.autoModeAllowed); }},
    {"automode", "mode_ext\nautomode", [](const Engine& e) { EXPECT_TRUE(e.switches.autoModeAllowed); }},
    {"mode_wave_demo", "mode_wave_demo", [](const Engine& e) { EXPECT_TRUE(e.audio->modeWaveDemo); }},
    {"dim", "dim ?2[3]", [](const Engine& e) { EXPECT_EQ(e.vars.arrays.size(), 1u); }},
    {"usewheel", "usewheel", [](const Engine& e) { EXPECT_TRUE(e.buttons->usewheel); }},
    {"useescspc", "useescspc", [](const Engine& e) { EXPECT_TRUE(e.buttons->useescspc); }},
    {"jpegmode", "jpegmode", [](const Engine& e) { EXPECT_TRUE(e.images.jpegMode); }},
    {"nodv", "nodv", [](const Engine& e) { EXPECT_TRUE(e.audio->nodv); }},
    {"ctrlalt", "ctrlalt", [](const Engine& e) { EXPECT_TRUE(e.input.ctrlAltSkip); }},
    {"errorsave", "errorsave", [](const Engine& e) { EXPECT_TRUE(e.switches.errorSave); }},
    {"tma", "tma", [](const Engine& e) { EXPECT_TRUE(e.resources.archive.readingOn); }},
    {"lookbacksp", "lookbacksp 3,4",
     [](const Engine& e) {
       EXPECT_EQ(e.text.lookbackSettings.olderSprite, 3);
       EXPECT_EQ(e.text.lookbackSettings.newerSprite, 4);
     }},
    {"chkdbg", "mov %5,7\nchkdbg %5", [](const Engine& e) { EXPECT_EQ(e.vars.num[5], 0); }},
    {"linepage", "linepage", [](const Engine& e) { EXPECT_TRUE(e.run.linePage); }},
    {"defvoicevol", "defvoicevol 30", [](const Engine& e) { EXPECT_EQ(e.audio->voiceAttenuation, 70); }},
    {"defsevol", "defsevol 100", [](const Engine& e) { EXPECT_EQ(e.audio->seAttenuation, 0); }},
    {"defmp3vol", "defmp3vol 0", [](const Engine& e) { EXPECT_EQ(e.audio->mp3Attenuation, 100); }},
    {"createdebugwindow", "createdebugwindow", [](const Engine& e) { EXPECT_TRUE(e.switches.debugMode); }},
    {"tmadir", "tmadir \"data\\\"", [](const Engine& e) { EXPECT_EQ(e.resources.archive.folder, "data"); }},
    {"windowback", "windowback", [](const Engine& e) { EXPECT_TRUE(e.scene.windowBehind); }},
    {"kidokuskip", "kidokuskip", [](const Engine& e) { EXPECT_TRUE(e.text.readMarksExist); }},
    {"dsound", "dsound", [](const Engine& e) { EXPECT_TRUE(e.audio->dsound); }},
    {"noteraseman", "noteraseman", [](const Engine& e) { EXPECT_TRUE(e.scene.keepStanding); }},
    {"mode_kanade", "mode_kanade", [](const Engine& e) { EXPECT_TRUE(e.switches.noInitialPointer); }},
    {"mode_saya", "mode_saya", [](const Engine& e) { EXPECT_TRUE(e.rightClick->modeSaya); }},
    {"btnnowindowerase", "btnnowindowerase", [](const Engine& e) { EXPECT_TRUE(e.buttons->btnnowindowerase); }},
    {"automode_time", "automode_time 250", [](const Engine& e) { EXPECT_EQ(e.text.automodeTime, 250); }},
    {"defaultspeed", "defaultspeed 30,20,5",
     [](const Engine& e) { EXPECT_EQ(e.text.defaultSpeed, (std::array<int, 3>{30, 20, 5})); }},
    {"intlimit", "intlimit 5,1,9",
     [](const Engine& e) {
       // The first argument is the variable, the other two its lower and upper limit, in that
       // order.
       EXPECT_EQ(e.vars.lowerLimit[5], 1);
       EXPECT_EQ(e.vars.upperLimit[5], 9);
     }},
    {"lookbackbutton", "lookbackbutton \"a.bmp\",\"b.bmp\",\"c.bmp\",\"d.bmp\"",
     [](const Engine& e) { EXPECT_EQ(e.text.lookbackSettings.buttonNames[3], "d.bmp"); }},
    {"lookbackcolor", "lookbackcolor #102030", [](const Engine& e) { EXPECT_EQ(e.text.lookbackSettings.green, 0x20); }},
    {"savename", "savename \"記録\",\"再開\",\"栞\"",
     [](const Engine& e) {
       EXPECT_EQ(e.saves->saveTitle, sjis("記録"));
       EXPECT_EQ(e.saves->loadTitle, sjis("再開"));
       EXPECT_EQ(e.saves->slotWord, sjis("栞"));
     }},
    {"clickstr", "clickstr \"。\",2",
     [](const Engine& e) {
       EXPECT_EQ(e.text.clickstr, sjis("。"));
       EXPECT_EQ(e.text.clickstrLines, 2);
     }},
    {"filelog", "filelog", [](const Engine& e) { EXPECT_TRUE(e.logs.fileLogOn); }},
    {"labellog", "labellog", [](const Engine& e) { EXPECT_TRUE(e.logs.labelLogOn); }},
    {"soundpressplgin", "soundpressplgin \"Plug\\Nbz.DLL|NBZ\"",
     [](const Engine& e) { EXPECT_EQ(e.audio->soundPressPlugins, std::vector<std::string>{"plug\\nbz.dll|nbz"}); }},
    {"versionstr", "versionstr \"ゲーム\",\"作者\"", [](const Engine& e) { EXPECT_EQ(e.versionLines[1], sjis("作者")); }},
    {"effectblank", "effectblank 50", [](const Engine& e) { EXPECT_EQ(e.effects.blank, 50); }},
    {"bgalia", "bgalia 10,20,300,200",
     [](const Engine& e) {
       // The first and the last argument are looked at, which is enough to notice a shift in the
       // order x, y, width, height.
       EXPECT_EQ(e.scene.bgX, 10);
       EXPECT_EQ(e.scene.bgHeight, 200);
     }},
    {"spi", "spi \"x.spi|PNG\"", [](const Engine& e) { EXPECT_EQ(e.images.pluginList.size(), 1u); }},
    {"arc", "arc \"a.sar|b.dll\"", [](const Engine& e) { EXPECT_EQ(e.resources.archivePlugins.size(), 1u); }},
    {"effect", "effect 2,10,500", [](const Engine& e) { EXPECT_EQ(e.effects.table[2].duration, 500); }},
    {"transmode", "transmode alpha",
     [](const Engine& e) { EXPECT_EQ(e.images.defaultTransparency, Transparency::Alpha); }},
    {"stralias", "stralias hello,\"x\"", [](const Engine& e) { EXPECT_EQ(e.vars.strAliases.size(), 1u); }},
    {"killmenu", "killmenu 2",
     [](const Engine& e) {
       // `killmenu` is accepted without a `resetmenu` before it, unlike `insertmenu`, which is
       // refused then (see kSettingErrors).
       ASSERT_EQ(e.menuBar->edits.size(), 1u);
       EXPECT_EQ(e.menuBar->edits[0].kind, MenuEdit::Kind::Kill);
       EXPECT_EQ(e.menuBar->edits[0].position, 2);
     }},
    {"numalias", "numalias seven,7", [](const Engine& e) { EXPECT_EQ(e.vars.numAliases.size(), 1u); }},
    {"defaultfont", "defaultfont \"ＭＳ 明朝\"", [](const Engine& e) { EXPECT_EQ(e.text.defaultFace, sjis("ＭＳ 明朝")); }},
    {"selectcolor", "selectcolor #112233,#445566",
     [](const Engine& e) {
       // A colour is stored as one number with red in the highest of its three bytes, the order in
       // which it is written. The highlighted colour comes before the normal one.
       EXPECT_EQ(e.selection->highlightColour, 0x112233u);
       EXPECT_EQ(e.selection->normalColour, 0x445566u);
     }},
    {"menuselectcolor", "menuselectcolor #010203,#040506,#070809",
     [](const Engine& e) {
       EXPECT_EQ(e.rightClick->highlightColour, 0x010203u);
       EXPECT_EQ(e.rightClick->normalColour, 0x040506u);
       EXPECT_EQ(e.rightClick->emptySlotColour, 0x070809u);
     }},
    {"lookbackvoice", "lookbackvoice \"p.wav\"", [](const Engine& e) { EXPECT_EQ(e.text.lookbackSettings.voice, "p.wav"); }},
    {"clickvoice", "clickvoice \"l.wav\",\"p.wav\"",
     [](const Engine& e) { EXPECT_EQ(e.text.clickVoice, (std::array<std::string, 2>{"l.wav", "p.wav"})); }},
    {"selectvoice", "selectvoice \"s.wav\",\"h.wav\",\"d.wav\"",
     [](const Engine& e) { EXPECT_EQ(e.selection->voices, (std::array<std::string, 3>{"s.wav", "h.wav", "d.wav"})); }},
    {"menuselectvoice", "menuselectvoice \"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\"",
     [](const Engine& e) {
       // The first and the last of seven voices, so that a dropped or shifted argument shows.
       EXPECT_EQ(e.rightClick->voices[0], "1");
       EXPECT_EQ(e.rightClick->voices[6], "7");
     }},
    {"globalon", "globalon", [](const Engine& e) { EXPECT_TRUE(e.globalData->globalon); }},
    {"effectcut", "effectcut", [](const Engine& e) { EXPECT_TRUE(e.effects.cut); }},
    {"humanz", "humanz 50", [](const Engine& e) { EXPECT_EQ(e.scene.humanz, 50); }},
    {"underline", "underline 400", [](const Engine& e) { EXPECT_EQ(e.scene.standBaseline, 400); }},
    {"rlookback", "rlookback", [](const Engine& e) { EXPECT_EQ(e.rightClick->mode, RightClickMode::Lookback); }},
    {"roff", "rlookback\nroff", [](const Engine& e) { EXPECT_EQ(e.rightClick->mode, RightClickMode::Off); }},
    {"rmenu", "rmenu \"セーブ\",save,\"ロード\",load, \"戻る\" , resetdlg",
     [](const Engine& e) {
       // The arguments come in pairs of a text and an action word, so six of them make three
       // items. The third pair has blanks around its comma, which must not become part of the
       // word.
       const RightClickSettings& r = *e.rightClick;
       EXPECT_EQ(r.mode, RightClickMode::Menu);
       ASSERT_EQ(r.items.size(), 3u);
       EXPECT_EQ(r.items[0].text, sjis("セーブ"));
       EXPECT_EQ(r.items[1].action, SystemAction::Load);
       EXPECT_EQ(r.items[2].action, SystemAction::ResetDialog);
     }},
    {"menusetwindow", "menusetwindow 20,22,2,4,1,1,#123456",
     [](const Engine& e) {
       const RightClickSettings& r = *e.rightClick;
       EXPECT_EQ(r.fontWidth, 20);
       EXPECT_EQ(r.pitchX, 22);
       // The pitch is the font size plus the spacing: 20 + 2 = 22 across and 22 + 4 = 26 down.
       EXPECT_EQ(r.pitchY, 26);
       EXPECT_EQ(r.shadow, 1);
       EXPECT_EQ(r.backdropTint, 0x123456u);
     }},
    {"linkcolor", "linkcolor 1,2,3", [](const Engine& e) { EXPECT_EQ(e.text.linkColour.b, 3); }},
};

// Parametrised tests run under the suite name "Settings/DefineOnly", so the plain TESTs below can
// use the name DefineOnly without mixing two fixtures in one suite.
class DefineOnly : public ::testing::TestWithParam<DefineCase> {};

TEST_P(DefineOnly, AcceptedInTheDefineBlockAndStored) {
  const DefineCase& c = GetParam();
  // The script body is empty, so whatever the check finds was stored by the define block.
  RunResult r = runScript("", std::string(c.line) + "\n");
  ASSERT_EQ(r.status, 0) << r.errorTitle << "\n" << r.errorReport;
  // The stored value may differ from the argument: `defvoicevol 30` is kept as an attenuation of
  // 100 - 30 = 70, and `defmp3vol 0` as 100.
  c.check(*r.engine);
}

// After `game` the word names no command. (`versionstr`, beginning with `v`, is then a voice
// word as every unknown word with that letter is; it leaves the version lines alone.)
TEST_P(DefineOnly, UnknownAfterGame) {
  const DefineCase& c = GetParam();
  const std::string line = c.line;
  // Takes the last statement of the line: of "rlookback\nroff" only "roff" is left. Without a line
  // break rfind returns npos, and npos + 1 wraps to 0, which takes the whole line.
  const std::string statement = line.substr(line.rfind('\n') + 1);
  RunResult r = runScript(statement);
  if (std::string_view(c.word) == "versionstr") {
    // The second version line must still be the one the engine starts with, not the text given in
    // the statement.
    EXPECT_EQ(r.engine->versionLines[1], sjis("(C) Tesmark developers"));
    return;
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, "構文エラー");
  // The message names the word alone, without its arguments.
  EXPECT_EQ(r.errorMessage, std::string("不正な命令\"") + c.word + "\"です。");
}

INSTANTIATE_TEST_SUITE_P(Settings, DefineOnly, ::testing::ValuesIn(kDefineCases),
                         [](const auto& info) { return std::string(info.param.word); });

// `game` has no row in kDefineCases, because it ends the define block and stores no setting, so it
// is tested here.
TEST(DefineOnly, GameAfterGameIsUnknown) {
  RunResult r = runScript("game");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "不正な命令\"game\"です。");
}

// With `noteraseman` the standing pictures stay on screen while `allsphide` hides the sprites.
TEST(DefineOnly, NoteraseManKeepsStandingPicturesShown) {
  for (bool keep : {false, true}) {
    GameFolder folder;
    // The channels are in the order blue, green, red, so {0, 0, 255} is pure red, easy to tell
    // from the black of an empty screen.
    const Surface red = surface24(20, 20, [](int, int) { return Bgr{0, 0, 255}; });
    ASSERT_TRUE(platform::writeBmp24((folder.dir / "man.bmp").string(), red.view()));
    folder.write("0.txt", oneFileGame("ld c,\":c;man.bmp\",1\nallsphide\nprint 1", keep ? "noteraseman\n" : ""));
    RunResult r = runGame(folder);
    ASSERT_EQ(r.status, 0) << r.errorTitle << "\n" << r.errorReport;
    // The point lies inside the 20 x 20 picture, which `ld c` stands at mid-width on the lower
    // edge of the screen. Without `noteraseman` the picture is hidden along with the sprites, and
    // black is left.
    const Bgr shown = pixel(r.engine->surfaces.screenSurface, 320, 470);
    EXPECT_EQ(shown, keep ? (Bgr{0, 0, 255}) : (Bgr{0, 0, 0})) << "noteraseman " << keep;
  }
}

// A setting given twice keeps the last value; the cycle's start values are the documented ones.
TEST(DefineOnly, StartValuesAndLastValueWins) {
  // An empty define block, so each value below is a start value and not a setting.
  RunResult plain = runScript("");
  ASSERT_EQ(plain.status, 0) << plain.errorReport;
  const Engine& e = *plain.engine;
  EXPECT_EQ(e.saves->savenumber, 9);
  EXPECT_EQ(e.saves->saveTitle, sjis("＜セーブ＞"));
  EXPECT_EQ(e.saves->loadTitle, sjis("＜ロード＞"));
  EXPECT_EQ(e.saves->slotWord, sjis("しおり"));
  EXPECT_EQ(e.rightClick->mode, RightClickMode::WindowErase);
  EXPECT_EQ(e.rightClick->pitchY, 28);
  EXPECT_EQ(e.rightClick->emptySlotColour, 0x555599u);
  EXPECT_EQ(e.selection->normalColour, 0xAAAAAAu);
  EXPECT_FALSE(e.menuBar->customised);

  // The second `rmenu` replaces the list and does not append to it: one item remains, and it is
  // the one from the second statement.
  RunResult twice = runScript("", "savenumber 3\nsavenumber 5\nrmenu \"a\",save\nrmenu \"b\",load\n");
  ASSERT_EQ(twice.status, 0) << twice.errorReport;
  EXPECT_EQ(twice.engine->saves->savenumber, 5);
  ASSERT_EQ(twice.engine->rightClick->items.size(), 1u);
  EXPECT_EQ(twice.engine->rightClick->items[0].action, SystemAction::Load);
}

// A new initialisation cycle (`definereset`) returns the cycle's values to their start, so that
// the define block, run again, may give `resetmenu` once more and `soundpressplgin` does not pile
// up; the switches stay on.
TEST(DefineOnly, ANewCycleStartsTheCycleValuesAgain) {
  // Each setting is given a value other than its start value first, so that a reset that leaves it
  // alone is noticed: `savenumber` goes from 9 to 4, and the horizontal pitch from 26 to 20 + 2 =
  // 22.
  RunResult r = runScript("", "resetmenu\nsoundpressplgin \"a|b\"\nusewheel\nsavenumber 4\nrlookback\n"
                              "menusetwindow 20,22,2,4,1,1,#123456\nmenuselectvoice \"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\"\n"
                              "selectcolor #112233,#445566\nmode_saya\n");
  ASSERT_EQ(r.status, 0) << r.errorTitle << "\n" << r.errorReport;
  Engine& e = *r.engine;
  // Called directly on the finished engine, which leaves out the second run of the define block;
  // that run would set the same values again and hide the reset.
  resetSubsystemCycleSettings(e);
  EXPECT_TRUE(e.audio->soundPressPlugins.empty());
  EXPECT_FALSE(e.menuBar->customised);
  EXPECT_EQ(e.saves->savenumber, 9);
  EXPECT_EQ(e.rightClick->mode, RightClickMode::WindowErase);
  EXPECT_EQ(e.rightClick->pitchX, 26);
  EXPECT_EQ(e.rightClick->backdropTint, 0x999999u);
  EXPECT_EQ(e.selection->highlightColour, 0xFFFFFFu);
  // The seven voices are split by the reset: index 4 is cleared, while index 5, the sixth
  // argument, keeps its "6".
  EXPECT_EQ(e.rightClick->voices[4], "");
  // Not reset by a cycle: bold, shadow, the yes and no voices, and every switch.
  EXPECT_EQ(e.rightClick->shadow, 1);
  EXPECT_EQ(e.rightClick->voices[5], "6");
  EXPECT_TRUE(e.buttons->usewheel);
  EXPECT_TRUE(e.rightClick->modeSaya);
}

// A define block that must end the run, with the exact title and message it has to report.
struct SettingError {
  const char* name;
  const char* define;
  const char* title;
  const char* message;
};

class DefineSettingErrors : public ::testing::TestWithParam<SettingError> {};

TEST_P(DefineSettingErrors, Reported) {
  const SettingError& c = GetParam();
  // The define block fails before the body could matter, so the body is left empty.
  RunResult r = runScript("", std::string(c.define) + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

// Two kinds of error are told apart by their title: a missing comma is a syntax error, while a
// wrong word, a wrong colour or a wrong order of commands has the general title. A plain number
// such as 255 does not count as a colour, nor does a colour name; it must be written with #. Only
// the last colour of the `menuselectcolor` row is wrong, so the third argument must be checked as
// well.
const SettingError kSettingErrors[] = {
    {"ResetmenuTwice", "resetmenu\nresetmenu", "エラー", "resetmenuは一度だけしか使えません。"},
    {"InsertmenuWithoutResetmenu", "insertmenu \"a\",end", "エラー", "resetmenuを使わないとメニューをカスタムできません。"},
    {"InsertmenuUnknownWord", "resetmenu\ninsertmenu \"a\",nothing", "エラー", "メニューカスタマイズ指定が間違っています。"},
    {"InsertmenuMissingComma", "resetmenu\ninsertmenu \"a\" end", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    {"RmenuUnknownWord", "rmenu \"a\",save,\"b\",savedlg", "エラー", "rmenu命令へのパラメータが間違っています。"},
    {"SelectcolorNotAColour", "selectcolor #ffffff,255", "エラー", "selectcolorのパラメータが違います。"},
    {"MenuselectcolorNotAColour", "menuselectcolor #ffffff,#aaaaaa,red", "エラー",
     "menuselectcolorのパラメータが違います。"},
};
INSTANTIATE_TEST_SUITE_P(Settings, DefineSettingErrors, ::testing::ValuesIn(kSettingErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefineSettingErrors, FiftyFirstSoundPressPlugin) {
  std::string define;
  // Each name differs, so it is the number of entries, not a repeated one, that brings the error.
  for (int i = 0; i < 51; ++i) define += "soundpressplgin \"p" + std::to_string(i) + ".dll|x\"\n";
  RunResult r = runScript("", define);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorMessage, "Sound press plug-in設定が多すぎます。");
  // The 51st entry is refused before it is stored, so exactly 50 remain. The engine can still be
  // looked at after a failed run.
  EXPECT_EQ(r.engine->audio->soundPressPlugins.size(), 50u);
}

// The whole command table: every subsystem's words land in it once, and the define-only words
// are exactly the define block's settings (plus `game`).
TEST(CommandTableWalk, EveryWordOnceAndTheDefineOnlySetExact) {
  CommandTable table;
  registerAllCommands(table);
  size_t listed = 0;
  std::set<std::string_view> words;
  for (const Subsystem* s : subsystems()) {
    // A copy of the list of spans, because the self-marking tables are appended to it; the
    // subsystem's own list must stay as it is, and the entries themselves are not copied.
    std::vector<std::span<const CommandEntry>> tables = s->commands;
    tables.insert(tables.end(), s->selfMarkingCommands.begin(), s->selfMarkingCommands.end());
    for (std::span<const CommandEntry> entries : tables) {
      for (const CommandEntry& entry : entries) {
        ++listed;
        // `insert` reports false for a word that is already in the set, so two subsystems that
        // share a word are noticed, and the word is printed.
        EXPECT_TRUE(words.insert(entry.word).second) << entry.word;
        EXPECT_NE(entry.handler, nullptr) << entry.word;
        // A table word must not contain capital letters from A to Z.
        for (char c : entry.word) EXPECT_FALSE(c >= 'A' && c <= 'Z') << entry.word;
        const CommandEntry* found = table.find(entry.word);
        ASSERT_NE(found, nullptr) << entry.word;
        // Finding the word is not enough: the handler must be the one its subsystem listed, or a
        // lookup could lead to another command.
        EXPECT_EQ(found->handler, entry.handler) << entry.word;
      }
    }
  }
  // The loop above shows that each listed word is in the table; equal counts show that the table
  // holds nothing beyond them.
  EXPECT_EQ(table.size(), listed);
  EXPECT_EQ(table.entries().size(), listed);

  // `game` is added by hand, as kDefineCases has no row for it.
  std::set<std::string_view> defineOnly{"game"};
  for (const DefineCase& c : kDefineCases) defineOnly.insert(c.word);
  std::set<std::string_view> marked;
  for (const CommandEntry& entry : table.entries()) {
    if (entry.defineOnly) marked.insert(entry.word);
  }
  // Compared as whole sets, so it fails in both directions: a new define-only word needs a row in
  // kDefineCases, and a row whose word has lost its mark is noticed too.
  EXPECT_EQ(marked, defineOnly);
}

TEST(CommandTableWalk, AWordRegisteredTwiceIsRefused) {
  const CommandEntry first{"wait", [](Engine&) {}};
  // Differs from the first entry in being define-only, which lets the last check tell which of the
  // two the table kept.
  const CommandEntry again{"wait", [](Engine&) {}, true};
  CommandTable table;
  table.add(first);
  // A try block and not EXPECT_THROW, because the text of the error is looked at as well: it must
  // name the word in quotes.
  try {
    table.add(again);
    FAIL() << "the second registration was accepted";
  } catch (const DuplicateCommandWord& error) {
    EXPECT_NE(std::string(error.what()).find("\"wait\""), std::string::npos) << error.what();
  }
  // A refused word must leave the table unchanged: still one entry, and still the first one,
  // without the define-only mark.
  EXPECT_EQ(table.size(), 1u);
  EXPECT_FALSE(table.find("wait")->defineOnly);

  // A subsystem that claims a word another already owns stops the start-up.
  CommandTable full;
  registerAllCommands(full);
  // `bg` is already registered by one of the subsystems, so adding it to the full table must
  // throw.
  EXPECT_THROW(full.add(CommandEntry{"bg", [](Engine&) {}}), DuplicateCommandWord);
}

}  // namespace
}  // namespace tesmark::testing
