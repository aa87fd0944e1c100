// Date and time, registry and INI values, and the commands that reach outside the engine:
// caption, message box, desktop open, program start, file creation and removal.
#include <filesystem>

#include "audio/sound.h"
#include "engine/version.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/ini_file.h"
#include "engine/readers.h"
#include "interaction/event_pump.h"
#include "interaction/wait_loop.h"
#include "persist/saves.h"
#include "persist/slot_pictures.h"
#include "platform/file_write.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

// How often the `winexec` wait looks for the started program's signals while it runs.
constexpr uint32_t kExecPollMs = 10;

// Reads three numeric variables and stores the three values (no limits).
void storeTriple(Engine& e, std::string_view first, std::string_view other, int a, int b, int c) {
  int v1 = numericTarget(e, first);
  expectComma(e);
  int v2 = numericTarget(e, other);
  expectComma(e);
  int v3 = numericTarget(e, other);
  e.vars.num[v1] = a;
  e.vars.num[v2] = b;
  e.vars.num[v3] = c;
}

void dateCommand(Engine& e) {
  const platform::TimeOfDay now = e.platform.clock().timeOfDay();
  storeTriple(e, "dateの第一引数は数字変数です。", "dateの第ニ引数は数字変数です。", now.year % 100, now.month,
              now.day);
}

void timeCommand(Engine& e) {
  const platform::TimeOfDay now = e.platform.clock().timeOfDay();
  storeTriple(e, "timeの第一引数は数字変数です。", "timeの第ニ引数は数字変数です。", now.hour, now.minute,
              now.second);
}

void getversionCommand(Engine& e) {
  int n = numericTarget(e, "getversionの第一引数は数字変数です。");
  e.vars.num[n] = kVersionNumber;
  e.vars.applyLimits();
}

void getregCommand(Engine& e) {
  int n = stringTarget(e, "getregの第一引数は文字変数です。");
  expectComma(e);
  std::string key = readString(e);
  expectComma(e);
  std::string value = readString(e);
  e.vars.str[n].clear();
  auto text = platform::readFileWhole(e.platform.system().registryFile(), kIniFileLimit);
  if (!text) return;
  auto found = findIniValue(*text, platform::sjisToUtf8(key), platform::sjisToUtf8(value));
  if (!found) return;
  std::string sjis = platform::utf8ToSjis(*found);
  if (sjis.size() > 256) sjis.resize(256);
  e.vars.str[n] = sjis;
}

void getiniCommand(Engine& e) {
  int n = stringTarget(e, "getiniの第一引数は文字変数です。");
  expectComma(e);
  std::string file = readString(e);
  expectComma(e);
  std::string section = readString(e);
  expectComma(e);
  std::string key = readString(e);
  e.vars.str[n].clear();
  auto path = gameFileToRead(e, file);
  if (!path) return;
  auto text = platform::readFileWhole(*path, kIniFileLimit);
  if (!text) return;
  auto found = findIniValue(*text, section, key);
  if (!found) return;
  if (found->size() > 255) found->resize(255);
  e.vars.str[n] = *found;
}

void captionCommand(Engine& e) {
  e.caption = readString(e);
  e.platform.window().setCaption(platform::sjisToUtf8(e.caption));
}

void mesboxCommand(Engine& e) {
  std::string text = readString(e);
  expectComma(e);
  std::string title = readString(e);
  e.platform.input().setTimer(1, 0);
  e.platform.dialogs().messageBox(platform::sjisToUtf8(title), platform::sjisToUtf8(text), platform::MessageBoxKind::Ok,
                        platform::MessageBoxIcon::None);
  e.platform.input().setTimer(1, 100);
}

void shellCommand(Engine& e) {
  std::string target = readString(e);
  auto local = findGameFile(e.options.gameDir, target);
  e.platform.system().openWithDesktop(local ? local->string() : platform::sjisToUtf8(target));
}

void winexecCommand(Engine& e) {
  std::string commandLine = readString(e);
  expectComma(e);
  int32_t wait = readNumber(e);
  stopSoundForExec(e);
  e.platform.system().startProcess(platform::sjisToUtf8(commandLine), e.platform.window().fullScreen());
  if (wait == 0) return;
  // Only the started program's signals end this wait: 0x40A continues, 0x414 ends the engine.
  // The message of this pass is looked at, not the last one seen: a release left over from an
  // earlier `winexec` must not end this one.
  WaitSpec spec;
  spec.tickAnimations = false;
  spec.realTimePollMs = kExecPollMs;
  spec.afterPump = [&](WaitPass& p) {
    if (p.message() == platform::kMsgExecQuit) throw platform::RunStopped(0);
    return p.message() == platform::kMsgExecRelease;
  };
  runWait(e, spec);
}

// An existing file is replaced by an empty one; a folder of that name stays.
void filecreateCommand(Engine& e) {
  std::string name = readString(e);
  platform::writeFileWhole(gameFileToWrite(e, name), std::string_view());
}

void removeFile(const std::filesystem::path& path) {
  std::error_code ec;
  // Files only: a folder of that name is left alone.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) std::filesystem::remove(path, ec);
}

void fileremoveCommand(Engine& e) {
  std::string name = readString(e);
  removeFile(gameFileToWrite(e, name));
  // A save removed takes its slot picture with it.
  if (const std::optional<int> slot = slotOfFileName(name)) removeFile(gameFileToWrite(e, slotPictureFileName(*slot)));
}

const CommandEntry kCommands[] = {
    {"date", dateCommand, false, "---"},
    {"time", timeCommand, false, "---"},
    {"getversion", getversionCommand, false, "-"},
    {"getreg", getregCommand, false, "---"},
    {"getini", getiniCommand, false, "----"},
    {"caption", captionCommand, false, "-"},
    {"mesbox", mesboxCommand, false, "--"},
    {"shell", shellCommand, false, "-"},
    {"winexec", winexecCommand, false, "--"},
    {"filecreate", filecreateCommand, false, "-"},
    {"fileremove", fileremoveCommand, false, "-"},
};

}  // namespace

std::span<const CommandEntry> utilityCommands() { return kCommands; }

}  // namespace tesmark
