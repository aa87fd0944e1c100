// Small games played headless with the audio log: what each sound command starts and stops,
// and when, on the virtual clock (the first statement runs at 505 ms).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "support/script_runner.h"
#include "support/sound_files.h"
#include "text/text_support.h"

namespace tesmark::testing {
namespace {

// One log line in short: "T op stream [channel] [file loop|once] [why] [value]".
std::string summary(const std::string& line) {
  // Finds a key by its quoted name and returns its value as text. A key that is not in the line
  // gives an empty string, which is how optional fields drop out of the summary.
  auto field = [&](const std::string& key) -> std::string {
    const size_t at = line.find("\"" + key + "\": ");
    if (at == std::string::npos) return "";
    // The 4 covers the two quotes, the colon and the space: for "t" the value starts 5 characters
    // after the match.
    size_t from = at + key.size() + 4;
    // Quoted values are copied raw, without undoing escapes, so a backslash in a file name stays
    // doubled. That is why the expected lines spell voice\\\\hello.wav in C++ source.
    if (line[from] == '"') return line.substr(from + 1, line.find('"', from + 1) - from - 1);
    // Numbers and booleans have no quotes and end at the next comma or closing brace.
    return line.substr(from, line.find_first_of(",}", from) - from);
  };
  std::string out = field("t") + " " + field("op") + " " + field("stream");
  for (const char* key : {"channel", "file", "why", "value"}) {
    if (!field(key).empty()) out += " " + field(key);
  }
  if (!field("loop").empty()) out += field("loop") == "true" ? " loop" : " once";
  return out;
}

// A game folder filled with sounds of known length, plus the audio log written beside them. The
// lengths, in milliseconds, decide the expected stop times: se.wav lasts 300, so a start at 505
// ends at 805. Changing a length here shifts the numbers in many cases below.
struct Game {
  GameFolder folder;
  std::filesystem::path log = folder.dir / "audio.log";

  Game() {
    folder.write("se.wav", pcmWave(300), true);
    folder.write("long.wav", pcmWave(2000), true);
    folder.write("music.wav", pcmWave(3000), true);
    folder.write("voice/hello.wav", pcmWave(1000), true);
    folder.write("bgm.mid", midiFile(1), true);
    folder.write("cd/track01.wav", pcmWave(400), true);
    // The mixed case is deliberate test input: the log must still name this file track 2. It is
    // also the highest track, which a request for track 3 falls back to.
    folder.write("cd/Track02.WAV", pcmWave(5000), true);
  }

  RunResult run(const std::string& body, const std::string& define = "", const std::string& events = "",
                const LineHook& hook = {}) {
    folder.write("0.txt", oneFileGame(body, define));
    // The callback opens the log before the define block runs, so volumes set there are logged
    // too, at time 0.
    return runGameHeadless(folder, events, 600000, [&](Engine& e) {
      static_cast<platform::HeadlessPlatform&>(e.platform).openAudioLog(log.string());
      // The hook is copied into the sink because the engine lives on in the returned result, past
      // the end of this call and its arguments.
      if (hook) e.textSink = [&e, hook](std::string_view line) { hook(e, line); };
    });
  }

  // Reads the log back from disk in the order it was written. If the file cannot be opened the
  // list is empty, the same as for a game that made no sound.
  std::vector<std::string> lines() const {
    std::ifstream in(log);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(summary(line));
    return out;
  }
};

// One script and the exact log it must produce. The define text goes into the define block, and
// events are timed inputs such as a click at 700.
struct LogCase {
  const char* name;
  const char* body;
  std::vector<std::string> log;
  const char* define = "";
  const char* events = "";
};

// Times add up from 505: a wait adds its length, and a sound ends after its file's length. In
// MusicFadesForItsFadeTime the wait leads to 605, the fade of 1000 ends at 1605, and the next
// sound starts only then. A repeated request for the current CD track at 605 adds no line, and
// neither does a loop starting over. A sound still looping when the script ends has no stop line,
// as in LoadedThenPlayed. The whole list is compared, so the order of stops at the same time
// counts as well.
const LogCase kLogCases[] = {
    {"ChannelPlaysToItsEnd", "dwave 1,\"se.wav\"\nwait 1000",
     {"505 start channel 1 se.wav once", "805 stop channel 1 end"}},
    {"LoopingChannelUntilStopped", "dwaveloop 2,\"se.wav\"\nwait 1000\ndwavestop 2",
     {"505 start channel 2 se.wav loop", "1505 stop channel 2 command"}},
    {"LoadedThenPlayed", "dwaveload 3,\"se.wav\"\nwait 100\ndwaveplay 3\nwait 500\ndwaveplayloop 3\nwait 100",
     {"605 start channel 3 se.wav once", "905 stop channel 3 end", "1105 start channel 3 se.wav loop",
      }},
    {"PlayedBeforeLoadStaysSilent", "dwaveplay 4\nwait 100\ndwave 5,\"\"", {}},
    {"ChannelVoice", "dvhello\nwait 1500", {"505 start channel 0 voice\\\\hello.wav once", "1505 stop channel 0 end"}},
    {"MidiLoopsWithoutLoggingItsRestarts", "play \"bgm.mid\"\nwait 1800\nplaystop",
     {"505 start midi bgm.mid loop", "2305 stop midi command"}},
    {"MidiOnce", "playonce \"bgm.mid\"\nwait 1000", {"505 start midi bgm.mid once", "1005 stop midi end"}},
    {"EmptyMidiNameStops", "play \"bgm.mid\"\nwait 100\nplay \"\"", {"505 start midi bgm.mid loop", "605 stop midi command"}},
    {"WaveLoopsUntilStopped", "waveloop \"se.wav\"\nwait 1000\nwavestop",
     {"505 start wave se.wav loop", "1505 stop wave command"}},
    {"EmptyWaveOnlyStops", "wave \"long.wav\"\nwait 100\nwave \"\"\nwait 3000",
     {"505 start wave long.wav once", "605 stop wave command"}},
    {"StopEndsEveryStreamButChannels",
     "play \"bgm.mid\"\nmp3loop \"music.wav\"\nwave \"long.wav\"\ndwaveloop 7,\"se.wav\"\nwait 100\nstop\nwait 100\ndwavestop 7",
     {"505 start midi bgm.mid loop", "505 start music music.wav loop", "505 start wave long.wav once",
      "505 start channel 7 se.wav loop", "605 stop midi command", "605 stop wave command", "605 stop music command",
      "705 stop channel 7 command"}},
    {"MusicFadesForItsFadeTime", "mp3fadeout 1000\nbgm \"music.wav\"\nwait 100\nstop\ndwave 1,\"se.wav\"",
     {"505 start music music.wav loop", "1605 stop music command", "1605 start channel 1 se.wav once"}},
    {"MusicOnceEnds", "mp3 \"music.wav\"\nwait 4000", {"505 start music music.wav once", "3505 stop music end"}},
    {"MusicLoops", "mp3loop \"music.wav\"\nwait 4000\nmp3 \"\"",
     {"505 start music music.wav loop", "4505 stop music command"}},
    {"CdTrackBeyondTheLastPlaysTheLast", "cdfadeout 0\nplay \"*3\"\nwait 100\nplaystop",
     {"505 start cd track:2 loop", "605 stop cd command"}},
    {"CdTrackLoopsOnItsNotice", "cdfadeout 0\nplay \"*1\"\nwait 1000\nplaystop",
     {"505 start cd track:1 loop", "1505 stop cd command"}},
    {"CdTrackOnceEnds", "cdfadeout 0\nplayonce \"*1\"\nwait 1000", {"505 start cd track:1 once", "905 stop cd end"}},
    {"CurrentCdTrackIsNotRestarted", "cdfadeout 0\nplay \"*2\"\nwait 100\nplay \"*2\"\nwait 100\nplay \"*0\"",
     {"505 start cd track:2 loop", "705 stop cd command"}},
    // The fade takes its time, then the engine waits another second.
    {"CdFadeBlocks", "cdfadeout 2000\nplay \"*2\"\nwait 100\nstop\ndwave 1,\"se.wav\"",
     {"505 start cd track:2 loop", "2605 stop cd command", "3605 start channel 1 se.wav once"}},
    {"Volumes", "voicevol 100\nsevol 80\nmp3vol 30\nsetcdvol 0",
     {"505 volume channel 0 100", "505 volume channel 80", "505 volume music 30", "505 volume cd 0"}},
    {"DefineBlockVolumes", "", {"0 volume channel 0 40", "0 volume music 0"}, "defvoicevol 40\ndefmp3vol 0\n"},
    {"VoiceCutShortByAClick", "vhello\n!s0あ@\nwait 100",
     {"505 start wave voice\\\\hello.wav once", "700 stop wave command"}, "", "700 click 5 5\n"},
    {"WaveVoiceEndsByItself", "vhello\nwait 2000", {"505 start wave voice\\\\hello.wav once", "1505 stop wave end"}},
    {"ClickVoiceThroughTheWavePlayer", "!s0あ@\nwait 1000", {"700 start wave se.wav once", "1000 stop wave end"},
     "clickvoice \"se.wav\",\"\"\n", "700 click 5 5\n"},
    {"ClickVoiceOnChannel10OnceTheDeviceIsOpen", "!s0あ@\nwait 1000",
     {"700 start channel 10 se.wav once", "1000 stop channel 10 end"}, "dsound\nclickvoice \"se.wav\",\"\"\n",
     "700 click 5 5\n"},
    {"MissingFilesQuietWithNoloaderror", "wave \"none.wav\"\ndwave 1,\"none.wav\"\nplay \"none.mid\"\nmp3 \"none.mp3\"",
     {}, "noloaderror\n"},
    {"BrokenWaveDoesNotPlay", "dwave 1,\"broken.wav\"\nwave \"broken.wav\"\nwait 100", {}},
};

class SoundLog : public ::testing::TestWithParam<LogCase> {};

// Runs one table row as a game of its own, with a fresh folder and log.
TEST_P(SoundLog, CommandsLogWhatTheyPlay) {
  const LogCase& c = GetParam();
  Game game;
  // The file exists, so the broken-wave case meets data that cannot be played. A missing file
  // would instead end the game with a load error.
  game.folder.write("broken.wav", "RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd", true);
  RunResult r = game.run(c.body, c.define, c.events);
  // Checked first, so that a script that failed shows its error report and not just a log that
  // differs.
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(game.lines(), c.log);
}

// The row's name becomes part of the test name, so names must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Games, SoundLog, ::testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reset stops the music and every looping sound; sounds played once go on to their end.
TEST(StopAllSound, ResetLetsSoundsPlayedOnceGoOn) {
  Game game;
  // Variable %200 survives the reset and counts the passes. The first pass makes it 1 and starts
  // every sound; the second makes it 2 and jumps to the label, so nothing is started again. The
  // final wait of 3000 outlasts long.wav, which began at 505 and ends at 2505.
  RunResult r = game.run(
      "inc %200\nif %200=2 goto *after\ndwave 1,\"long.wav\"\ndwaveloop 2,\"se.wav\"\nwaveloop \"se.wav\"\n"
      "play \"bgm.mid\"\nmp3 \"music.wav\"\nwait 100\nreset\n*after\nwait 3000");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // All stops caused by the reset fall at 605. The music stops there although it was played once;
  // only the channel sound played once runs on.
  EXPECT_EQ(game.lines(), (std::vector<std::string>{
                              "505 start channel 1 long.wav once", "505 start channel 2 se.wav loop",
                              "505 start wave se.wav loop", "505 start midi bgm.mid loop",
                              "505 start music music.wav once", "605 stop midi command", "605 stop wave command",
                              "605 stop channel 2 command", "605 stop music command",
                              "2505 stop channel 1 end"}));
}

TEST(StopAllSound, AtExitEverySoundStops) {
  Game game;
  // Channel 3 is loaded but not played, to show that the exit stop also frees sounds that are
  // silent.
  RunResult r = game.run("dwave 1,\"long.wav\"\nwave \"long.wav\"\ndwaveload 3,\"se.wav\"");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  // Called by hand because the test runner does not do it at the end of a game.
  stopSoundAtExit(*r.engine);
  platform::Audio& audio = r.headless->audio();
  EXPECT_FALSE(audio.playing(platform::Stream::Wave));
  EXPECT_FALSE(audio.channelPlaying(1));
  EXPECT_FALSE(audio.playChannel(3, false));  // released, not only stopped
  const std::vector<std::string> log = game.lines();
  // Two starts and two stops; the channel that was only loaded leaves no line. The size is
  // asserted because the indexes below depend on it.
  ASSERT_EQ(log.size(), 4u);
  // The script has no wait, so the clock still stands at 505 when the sounds stop.
  EXPECT_EQ(log[2], "505 stop wave command");
  EXPECT_EQ(log[3], "505 stop channel 1 command");
}

// Covers the wave player, a channel and a voice in skip mode, with and without the define setting.
// The MIDI file starts in both runs, as skip mode silences only waves.
TEST(SoundSkipMode, WavesAreSilentUnlessModeWaveDemo) {
  for (const bool demo : {false, true}) {
    Game game;
    // Skip mode comes on with the first text line.
    RunResult r = game.run("!s0あ\nwave \"se.wav\"\ndwave 1,\"se.wav\"\nvhello\nplay \"bgm.mid\"",
                           demo ? "mode_wave_demo\n" : "", "",
                           [](Engine& e, std::string_view) { e.input.skipMode = true; });
    ASSERT_EQ(r.status, 0) << r.errorReport;
    // The test runner ends the game without the shell's stop of all sound.
    std::vector<std::string> expected = {"505 start midi bgm.mid loop"};
    if (demo) {
      // The voice uses the wave player too, so it cuts se.wav off at the same instant, while
      // channel 1 plays on undisturbed.
      expected = {"505 start wave se.wav once", "505 start channel 1 se.wav once", "505 stop wave command",
                  "505 start wave voice\\\\hello.wav once", "505 start midi bgm.mid loop"};
    }
    EXPECT_EQ(game.lines(), expected) << demo;
  }
}

// Auto mode's click wait holds on while a voice plays, on the wave player or on channel 0.
TEST(SoundAutoMode, WaitsForTheVoice) {
  for (const char* voice : {"vhello", "dvhello"}) {
    Game game;
    // The timer is reset right after the voice starts and read after the click wait, so %0 holds
    // the length of that wait. The auto mode time is only 100, but hello.wav lasts 1000, so a
    // result near 1000 shows that the voice held the wait.
    RunResult r = game.run(std::string(voice) + "\nresettimer\n!s0あ@\ngettimer %0", "automode_time 100\n", "",
                           [](Engine& e, std::string_view) { e.input.autoMode = true; });
    ASSERT_EQ(r.status, 0) << r.errorReport;
    EXPECT_GE(r.num(0), 1000) << voice;
    // Leaves 30 ms for the wait to notice that the voice has ended.
    EXPECT_LE(r.num(0), 1030) << voice;
  }
}

// An attenuation is 100 minus the volume: 80 gives 20, 25 gives 75 and 100 gives 0.
TEST(SoundVolumes, AttenuationsFollowTheVolumes) {
  Game game;
  RunResult r = game.run("voicevol 100\nsevol 80\nmp3vol 25\ndwave 3,\"se.wav\"\nsetcdvol 30000\ngetcdvol %1");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const AudioState& a = *r.engine->sound;
  EXPECT_EQ(r.engine->audio->voiceAttenuation, 0);
  EXPECT_EQ(r.engine->audio->seAttenuation, 20);
  EXPECT_EQ(r.engine->audio->mp3Attenuation, 75);
  // Channel 0 carries the voice and takes the voice volume; channel 3 takes that of the sound
  // effects.
  EXPECT_EQ(a.channels.channels[0].attenuation, 0);
  EXPECT_EQ(a.channels.channels[3].attenuation, 20);
  // The CD volume is not bound to 0 to 100: 30000 comes back unchanged.
  EXPECT_EQ(r.num(1), 30000);
  // -25 x 20 hundredths of a decibel: -5 dB.
  EXPECT_NEAR(platform::attenuationGain(20), 0.5623, 0.0001);
}

// A script that must end with an error, and the title and message the player would see. The define
// text serves errors raised before the first statement.
struct ErrorCase {
  const char* name;
  const char* body;
  const char* title;
  const char* message;
  const char* define = "";
};

// Channel 50 is the first one past the store of 0 to 49. In the nodv row the two playing commands
// pass over their missing files, so the reported error comes from dwaveload.
const ErrorCase kErrorCases[] = {
    {"VolumeOutOfRange", "mp3vol 150", "エラー", "ボリュームは０～１００です。"},
    {"DefineBlockVolumeOutOfRange", "", "エラー", "ボリュームは０～１００です。", "defsevol 120\n"},
    {"ChannelBeyondTheStore", "dwave 50,\"se.wav\"", "エラー", "サウンドチャンネル50はありません（0～49）。"},
    {"NegativeChannel", "dwaveplay -1", "エラー", "サウンドチャンネル-1はありません（0～49）。"},
    {"MissingWave", "wave \"none.wav\"", "ロードエラー", "ファイルnone.wavを開けません。"},
    {"MissingMidi", "play \"none.mid\"", "ロードエラー", "ファイルnone.midを開けません。"},
    // Only "mid" as written is a MIDI file; others need a sound-expansion plug-in.
    {"UpperCaseMidiExtension", "play \"BGM.MID\"", "ロードエラー", "ファイルBGM.MIDを開けません。"},
    {"NodvSparesOnlyThePlayingLoads", "dwave 1,\"none.wav\"\ndvnone\ndwaveload 2,\"none.wav\"", "ロードエラー",
     "ファイルnone.wavを開けません。", "nodv\n"},
    {"GetcdvolNeedsANumericVariable", "getcdvol $1", "構文エラー", "getcdvolの第一引数は数値変数です。"},
};

class SoundErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SoundErrors, AreReported) {
  const ErrorCase& c = GetParam();
  Game game;
  // Puts the upper-case file on disk, so that its case fails because of the extension and not
  // because the file is absent.
  game.folder.write("BGM.MID", midiFile(1), true);
  RunResult r = game.run(c.body, c.define);
  // Status 1 is a game ended by an error; the sound log cases expect 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errorTitle, c.title);
  EXPECT_EQ(r.errorMessage, c.message);
}

// The prefix may repeat the one used for the log cases, since the suite name keeps the two apart.
INSTANTIATE_TEST_SUITE_P(Games, SoundErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The value is stored before the range check reports: 100 - 150 leaves -50. Checking first would
// keep the old attenuation and fail here.
TEST(SoundErrors, VolumeIsAppliedBeforeItIsReported) {
  Game game;
  RunResult r = game.run("mp3vol 150");
  EXPECT_EQ(r.engine->audio->mp3Attenuation, -50);
}

TEST(SoundErrors, FiftyFirstExpansionSettingIsRefused) {
  std::string define;
  // Runs from p0 to p50, one setting more than the limit. No such plug-in files exist in the
  // folder, yet the first fifty settings are accepted, so a setting alone does not need its file.
  for (int i = 0; i < 51; ++i) define += "soundpressplgin \"p" + std::to_string(i) + ".so|ogg\"\n";
  Game game;
  RunResult r = game.run("", define);
  EXPECT_EQ(r.errorMessage, "Sound press plug-in設定が多すぎます。");
  // The refused setting must not have been added.
  EXPECT_EQ(r.engine->audio->soundPressPlugins.size(), 50u);
}

// Files of other kinds go through the sound-expansion plug-in of their extension, which here
// copies them; the result plays as the wave or the MIDI file.
TEST(SoundExpansion, PluginConvertsOtherFormats) {
  std::ifstream plugin(TESMARK_TEST_EXPAND_PLUGIN, std::ios::binary);
  Game game;
  // The built plug-in is copied into the game folder because the settings name it by a path
  // relative to that folder, written with a backslash.
  game.folder.write("plugins/expand.so", std::string(std::istreambuf_iterator<char>(plugin), {}), true);
  // Wave data under another extension: the plug-in only copies, so the result is still a playable
  // wave of 300 ms.
  game.folder.write("a.ogg", pcmWave(300), true);
  game.folder.write("b.mdx", midiFile(1), true);
  // The case of the extension differs between file and setting, in both directions across the two
  // waves, and must not matter. Each wait of 500 outlasts the wave, so the starts fall at 505,
  // 1005 and 1505.
  RunResult r = game.run("wave \"a.ogg\"\nwait 500\ndwave 1,\"a.OGG\"\nwait 500\nplayonce \"b.mdx\"\nwait 1000",
                         "soundpressplgin \"plugins\\expand.so|OGG\"\nsoundpressplgin \"plugins\\expand.so|mdx\"\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  EXPECT_EQ(game.lines(), (std::vector<std::string>{"505 start wave a.ogg once", "805 stop wave end",
                                                     "1005 start channel 1 a.OGG once", "1305 stop channel 1 end",
                                                     "1505 start midi b.mdx once", "2005 stop midi end"}));
}

// A folder counts as a drive by the names of the files in it: cd2 qualifies although its track
// holds only "x", and other, which has no track, is left out. The folder cd comes from the Game
// constructor.
TEST(SoundCd, FoldersHoldingTracksAreTheDrives) {
  Game game;
  game.folder.write("cd2/track05.ogg", "x", true);
  game.folder.write("other/readme.txt", "x", true);
  // The empty script is run only to obtain an engine bound to this folder.
  RunResult r = game.run("");
  EXPECT_EQ(cdTrackFolders(*r.engine), (std::vector<std::string>{"cd", "cd2"}));
}

}  // namespace
}  // namespace tesmark::testing
