// Videos (`avi`, `mpegplay`, `mpegplay2`) and the HTML page (`ie`). The platform decodes and
// scales; this file paces the frames in the engine's one wait loop, so messages, the menu, the
// 100 ms timer (the music's looping) and the click that ends a video are served while it plays.
#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "interaction/wait_loop.h"
#include "resources/game_files.h"

namespace tesmark {
namespace {

// How often `ie` looks whether the desktop's opener is still there.
constexpr uint32_t kPagePollMs = 100;

enum class VideoResult { Missing, Unplayable, Played };

// Finds the file, opens it and plays it to its end, or to a click when `clickEnds`, or until
// stop all sound closes it. `error` says why an Unplayable file could not be opened.
VideoResult playVideo(Engine& e, std::string_view name, bool clickEnds, std::string& error) {
  stopVideo(e);
  std::optional<ResourceFile> file = openResource(e, name);
  if (!file) return VideoResult::Missing;
  VideoState& v = e.sound->video;
  v.playback = e.platform.video().open(file->path().string(), logName(name), e.screenWidth, e.screenHeight, error);
  if (!v.playback) return VideoResult::Unplayable;
  v.file = std::move(file);

  // Only a click made while the video plays ends it; that click stays latched for the next wait.
  e.input.leftClicked = false;
  const uint32_t start = e.platform.clock().ticks();
  WaitSpec spec;
  spec.tickAnimations = false;
  spec.afterPump = [&](WaitPass& p) {
    platform::VideoPlayback* playback = v.playback.get();
    if (!playback) return true;  // stop all sound closed it (an error, the end of the program)
    if (clickEnds && e.input.leftClicked) return true;
    if (playback->advance(p.now() - start)) {
      e.platform.window().presentDrawn([&](const platform::PixelTarget& target) { playback->draw(target); });
    }
    if (playback->ended()) return true;
    if (std::optional<uint32_t> next = playback->nextChangeMs()) p.wakeBy(start + *next);
    return false;
  };
  try {
    runWait(e, spec);
  } catch (...) {
    stopVideo(e);
    throw;
  }
  stopVideo(e);
  // The engine's own picture comes back.
  e.platform.window().present(e.surfaces.screenSurface.view(), {0, 0, e.screenWidth, e.screenHeight});
  return VideoResult::Played;
}

void aviCommand(Engine& e) {
  std::string name = readString(e);
  expectComma(e);
  const bool clickEnds = readNumber(e) != 0;
  std::string error;
  if (playVideo(e, name, clickEnds, error) == VideoResult::Unplayable) reportError(e, "AVI Error 1", error);
}

// A file that cannot be played shows nothing and ends the command at once.
void mpegplayCommand(Engine& e) {
  std::string name = readString(e);
  expectComma(e);
  const bool clickEnds = readNumber(e) != 0;
  std::string error;
  playVideo(e, name, clickEnds, error);
}

// As `mpegplay`; the variable receives 0 when the file could not be played, else 1.
void mpegplay2Command(Engine& e) {
  const int n = numericTarget(e, "mpegplay2の第一引数は数字変数です。");
  expectComma(e);
  std::string name = readString(e);
  expectComma(e);
  const bool clickEnds = readNumber(e) != 0;
  std::string error;
  e.vars.num[n] = playVideo(e, name, clickEnds, error) == VideoResult::Unplayable ? 0 : 1;
  e.vars.applyLimits();
}

// The page opens in the desktop's browser; the command waits while the desktop's opener runs,
// which is until the browser it started is closed when it had to start one (see the README).
void ieCommand(Engine& e) {
  std::string name = readString(e);
  std::optional<std::filesystem::path> page = findGameFileToRead(e.options.gameDir, name);
  if (!page) return;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(*page, ec);
  if (ec || !e.platform.system().openWithDesktop(absolute.string())) return;
  WaitSpec spec;
  spec.tickAnimations = false;
  spec.afterPump = [&](WaitPass& p) {
    if (!e.platform.system().desktopHandlerRunning()) return true;
    p.wakeBy(p.now() + kPagePollMs);
    return false;
  };
  runWait(e, spec);
}

const CommandEntry kCommands[] = {
    {"avi", aviCommand, false, "v-"},
    {"mpegplay", mpegplayCommand, false, "v-"},
    {"mpegplay2", mpegplay2Command, false, "-v-"},
    {"ie", ieCommand, false, "f"},
};

}  // namespace

void stopVideo(Engine& e) {
  VideoState& v = e.sound->video;
  v.playback.reset();  // its sound stops, logged as stopped by command unless it had ended
  v.file.reset();      // an extracted file is deleted
}

std::span<const CommandEntry> videoCommands() { return kCommands; }

}  // namespace tesmark
