// Writing and reading the global data files, and the commands that switch them on.
#include "persist/global_data.h"

#include <algorithm>
#include <charconv>

#include "audio/audio_settings.h"
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/engine.h"
#include "graphics/image_loader.h"
#include "interaction/event_pump.h"
#include "persist/game_data.h"
#include "persist/persist_settings.h"
#include "persist/read_marks_file.h"
#include "persist/saves.h"
#include "persist/serializer.h"
#include "shell/menu_bar.h"
#include "shell/menu_settings.h"

namespace tesmark {
namespace {

constexpr std::string_view kGlobalVariablesFile = "gloval.sav";
constexpr std::string_view kEnvironmentFile = "envdata";
constexpr std::string_view kFileLogFile = "Tesmflog.dat";
constexpr std::string_view kLabelLogFile = "Tesmllog.dat";
// A longer name is cut to this many bytes when read, but reading still resumes after its closing
// quote, so the names behind it stay in step.
constexpr size_t kLogEntryLimit = 511;
constexpr size_t kNameLimit = 255;
// Bounds of what the files can hold; a bigger file is none of ours.
constexpr size_t kGlobalFileLimit = 64u << 20;
constexpr size_t kLogFileLimit = 8u << 20;
constexpr size_t kEnvironmentLimit = 1024;
constexpr int kPumpsAfterEnvironment = 100;

// A byte a scrambled entry cannot hold: it would read back as the end of the entry.
bool unscramblable(char c) { return static_cast<uint8_t>(c ^ kLogScramble) == '"' || static_cast<uint8_t>(c) == kLogScramble; }

// Collects the settings from the window, the audio and the text state. Saving writes the result as
// it is; loading starts from it, so a field the file does not supply, such as a dropped CD drive,
// keeps its present value.
Environment currentEnvironment(Engine& e) {
  const AudioState& sound = *e.sound;
  Environment env;
  env.fullScreen = e.platform.window().fullScreen() ? 1 : 0;
  env.waveOutputOn = sound.waveOutputOn ? 1 : 0;
  env.menuSpeed = e.text.menuSpeed;
  env.pageDisplay = e.text.onePageAtATime ? 1 : 0;
  env.font = e.text.requestedFace;
  env.cdUseOn = sound.cd.useOn ? 1 : 0;
  env.cdDrive = sound.cd.drive;
  env.voiceAttenuation = e.audio->voiceAttenuation;
  env.soundEffectAttenuation = e.audio->seAttenuation;
  env.musicAttenuation = e.audio->mp3Attenuation;
  env.readSkip = e.text.kidokuMode ? 1 : 0;
  return env;
}

void writeLog(Engine& e, const NameLog& log, std::string_view file) { writeGameData(e, file, logFileText(log)); }

// readLogText clears the log, so it runs only when the file could be read; without a file the log
// stays as it is.
void readLog(Engine& e, NameLog& log, std::string_view file) {
  if (std::optional<std::string> text = readGameData(e, file, kLogFileLimit)) readLogText(log, *text);
}

}  // namespace

// Number and string alternate for each variable, and nothing in the file marks where one variable
// ends, so the loop's order is the file format. The strings have no limit of their own;
// kGlobalFileLimit bounds them on reading.
void syncGlobalVariables(Serializer& s, Variables& vars) {
  for (int n = kFirstGlobalVariable; n < kVariables; ++n) {
    s.sync(vars.num[n]);
    s.sync(vars.str[n], std::string::npos);
  }
}

void syncEnvironment(Serializer& s, Environment& env) {
  s.sync(env.fullScreen);
  s.sync(env.waveOutputOn);
  s.sync(env.menuSpeed);
  s.sync(env.pageDisplay);
  s.sync(env.font, kNameLimit);
  s.sync(env.cdUseOn);
  // The drive goes through a local copy so that its bytes are consumed even when the value is
  // dropped. Skipping the read would shift the attenuations and the read-skip field behind it.
  std::string drive = env.cdDrive;
  s.sync(drive, kNameLimit);
  if (!s.loading() || !env.dropCdDrive) env.cdDrive = drive;
  s.sync(env.voiceAttenuation);
  s.sync(env.soundEffectAttenuation);
  s.sync(env.musicAttenuation);
  s.sync(env.readSkip);
}

// Gives the count, a line feed and the scrambled names, each in quotes with nothing between them.
// Names "A" and "BG" become the count 2 and then "B""AD", since 0x41 ^ 3 is 0x42, 0x42 ^ 3 is 0x41
// and 0x47 ^ 3 is 0x44.
std::string logFileText(const NameLog& log) {
  std::string body;
  int count = 0;
  for (const std::string& entry : log.entries) {
    // A name with a byte the scrambling cannot carry would cut the file short: it is left out.
    if (std::any_of(entry.begin(), entry.end(), unscramblable)) continue;
    body += '"';
    for (char c : entry) body += static_cast<char>(c ^ kLogScramble);
    body += '"';
    ++count;
  }
  // The count covers only the names really written, not log.entries.size(), because readLogText
  // takes exactly that many entries from the body.
  return std::to_string(count) + "\n" + body;
}

// The log is emptied first, so text without a leading number, or with one too large for 64 bits,
// leaves an empty log and not the old one.
void readLogText(NameLog& log, std::string_view text) {
  log.clear();
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  int64_t count = 0;
  const char* first = text.data() + at;
  const auto parsed = std::from_chars(first, text.data() + text.size(), count);
  if (parsed.ec != std::errc()) return;
  at = static_cast<size_t>(parsed.ptr - text.data());
  if (at < text.size() && text[at] == '\n') ++at;
  // The log holds at most kMaxLogEntries names: a larger count reads no further.
  count = std::clamp<int64_t>(count, 0, kMaxLogEntries);
  // The count drives the loop, not the text: when the text ends early, the remaining rounds pass
  // empty names to log.add.
  for (int64_t i = 0; i < count; ++i) {
    std::string entry;
    if (at < text.size() && text[at++] == '"') {
      // The search runs on the still scrambled bytes, where a quote can only be the end of an
      // entry. Without a closing quote the entry takes the rest of the text.
      const size_t end = std::min(text.find('"', at), text.size());
      entry.assign(text.substr(at, std::min(end - at, kLogEntryLimit)));
      at = end < text.size() ? end + 1 : end;
      // The same XOR that scrambled the name undoes it.
      for (char& c : entry) c = static_cast<char>(c ^ kLogScramble);
    }
    log.add(entry);
  }
}

// Reads straight into the running game's variables, from kFirstGlobalVariable up. False means that
// the file could not be read and the variables are untouched.
bool loadGlobalVariables(Engine& e) {
  std::optional<std::string> bytes = readGameData(e, kGlobalVariablesFile, kGlobalFileLimit);
  if (!bytes) return false;
  Serializer in = Serializer::readingFrom(*bytes);
  syncGlobalVariables(in, e.vars);
  return true;
}

// Each log is read only when its switch is on, so filelog and labellog must have run before this.
// The label marks are refreshed in either case.
void loadLogs(Engine& e) {
  if (e.logs.fileLogOn) readLog(e, e.logs.files, kFileLogFile);
  if (e.logs.labelLogOn) readLog(e, e.logs.labels, kLabelLogFile);
  refreshLabelMarks(e);
}

// Plain values are set directly, while choices that have a menu command are posted as that
// command, so that the menu's own handling carries them out. Without a file nothing changes.
void loadEnvironment(Engine& e) {
  std::optional<std::string> bytes = readGameData(e, kEnvironmentFile, kEnvironmentLimit);
  if (!bytes) return;
  Environment env = currentEnvironment(e);
  env.dropCdDrive = e.caption.rfind("ZEBU", 0) == 0;
  // Missing numbers read as 0; the attenuations are 0 before they are read.
  env.voiceAttenuation = env.soundEffectAttenuation = env.musicAttenuation = 0;
  Serializer in = Serializer::readingFrom(*bytes);
  syncEnvironment(in, env);

  AudioState& sound = *e.sound;
  sound.cd.drive = env.cdDrive;
  e.audio->voiceAttenuation = std::clamp<int32_t>(env.voiceAttenuation, 0, 100);
  e.audio->seAttenuation = std::clamp<int32_t>(env.soundEffectAttenuation, 0, 100);
  setMusicAttenuation(e, std::clamp<int32_t>(env.musicAttenuation, 0, 100));
  // An empty name keeps the face already requested.
  if (!env.font.empty()) e.text.requestedFace = env.font;
  // The player's choices come back as the menu commands that made them.
  std::vector<int> commands;
  if (env.fullScreen) commands.push_back(kCommandFullScreen);
  if (env.waveOutputOn == 0) commands.push_back(kCommandWaveOff);
  if (env.cdUseOn == 0) commands.push_back(kCommandCdOff);
  if (env.readSkip == 0) commands.push_back(kCommandReadSkipOff);
  if (env.pageDisplay) commands.push_back(kCommandOnePage);
  static constexpr int kSpeeds[] = {kCommandTextSlow, kCommandTextNormal, kCommandTextFast};
  // The range test guards the index into kSpeeds; any other value posts no speed command.
  if (env.menuSpeed >= 0 && env.menuSpeed <= 2) commands.push_back(kSpeeds[env.menuSpeed]);
  if (env.font == kDefaultFaceSjis) {
    commands.push_back(kCommandDefaultFont);
  } else {
    // A font's command number is its index in the menu's list, so the third font is command 2. A
    // font that is not in the list posts nothing.
    const std::vector<std::string>& fonts = e.menuBar->fonts;
    const auto it = std::find(fonts.begin(), fonts.end(), env.font);
    if (it != fonts.end()) commands.push_back(static_cast<int>(it - fonts.begin()));
  }
  // Posting only queues the commands; the pumping below gives them their turn before the caller
  // goes on.
  for (int id : commands) e.platform.input().postMessage(platform::Message{platform::kMsgCommand, id});
  for (int i = 0; i < kPumpsAfterEnvironment; ++i) pumpOneMessage(e);
}

// Each file has its own condition: the read marks need their bitmap, the variables globalon, the
// logs their switches, while the settings are written every time. Results are not looked at, so
// one failed write does not keep the others from being tried.
void writeGlobalData(Engine& e) {
  writeReadMarks(e);
  if (e.globalData->globalon) {
    std::vector<uint8_t> bytes;
    Serializer out = Serializer::writingTo(bytes);
    syncGlobalVariables(out, e.vars);
    writeGameData(e, kGlobalVariablesFile, bytes);
  }
  {
    std::vector<uint8_t> bytes;
    Environment env = currentEnvironment(e);
    Serializer out = Serializer::writingTo(bytes);
    syncEnvironment(out, env);
    writeGameData(e, kEnvironmentFile, bytes);
  }
  if (e.logs.fileLogOn) writeLog(e, e.logs.files, kFileLogFile);
  if (e.logs.labelLogOn) writeLog(e, e.logs.labels, kLabelLogFile);
}

}  // namespace tesmark
