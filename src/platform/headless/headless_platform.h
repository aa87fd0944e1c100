// The headless backend: no window, no sound device, no desktop. A virtual clock that moves only
// while the engine waits or sleeps, input read from an events file, a window picture of its own
// that `shot` events and --screenshot write out.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_log.h"
#include "platform/ffmpeg_video.h"
#include "platform/headless/events_file.h"
#include "platform/headless/virtual_mixer.h"
#include "platform/platform.h"
#include "platform/window_picture.h"

namespace tesmark::platform {

// 2000-01-01 00:00:00 UTC.
inline constexpr int64_t kDefaultEpochSeconds = 946684800;

struct HeadlessOptions {
  std::string eventsFile;        // empty: no events
  uint32_t untilMs = 600000;     // the run stops (status 3) when the clock reaches it
  std::string audioLogFile;      // empty: no audio log
  int64_t epochSeconds = kDefaultEpochSeconds;  // the time of day at virtual 0 (UTC)
};

// How the backend moves through time:
// - The clock starts at 0. Events become queued messages, in file order, as the clock reaches
//   their time, during sleeps as well as waits. A `shot` writes the window picture (what was
//   last presented) at its instant; an `answer` waits for the next message box or text dialog.
// - A timer of period P posts kMsgTimer at every multiple of P after it is set, unless a tick
//   of that timer is still unread in the queue.
// - Sounds last their real length (the virtual mixer); a CD track that ends posts
//   kMsgMciNotify at its end.
// - waitMessage jumps to the earliest of: the next event, the next timer tick, the end of a
//   CD track, the deadline.
//   Nothing left: the clock runs to the limit. Reaching the limit throws RunStopped(3).
// - While a program started by startProcess runs and no event falls before the wait's end
//   (timer ticks do not count: they would run the clock away from the program), waitMessage
//   blocks in real time until the program signals (kMsgExecRelease / kMsgExecQuit) or ends.
// - The time of day is the epoch plus the virtual clock, in UTC.
class HeadlessPlatform : public Platform,
                         public Clock,
                         public Input,
                         public Window,
                         public Dialogs,
                         public System {
 public:
  HeadlessPlatform(std::vector<HeadlessEvent> events, uint32_t untilMs,
                   int64_t epochSeconds = kDefaultEpochSeconds);

  Clock& clock() override { return *this; }
  Input& input() override { return *this; }
  Window& window() override { return *this; }
  Dialogs& dialogs() override { return *this; }
  System& system() override { return *this; }

  // Writes the audio log to `path` from now on; false when it cannot be written.
  bool openAudioLog(const std::string& path) { return audioLog_.open(path); }
  // The audio log, for the backend's other players (video) to write their starts and stops.
  AudioLog& audioLog() { return audioLog_; }

  uint32_t ticks() override { return static_cast<uint32_t>(now_); }
  void sleep(uint32_t ms) override;
  void waitMessage(std::optional<uint32_t> deadline) override;
  // Real time passes; the virtual clock stands still.
  void waitRealTime(uint32_t ms) override;
  TimeOfDay timeOfDay() override;
  TimeOfDay calendarAt(int64_t secondsSinceEpoch) override { return utcTimeOfDay(secondsSinceEpoch); }
  int64_t instantOf(const TimeOfDay& t) override { return secondsOfUtcTime(t); }

  bool peekMessage(Message& out, bool remove) override;
  void postMessage(const Message& m) override;
  void discardMessages(std::initializer_list<uint32_t> ids) override;
  void setTimer(int id, uint32_t periodMs) override;

  bool keyHeld(Key key) override;
  void pointerPosition(int& x, int& y) override;
  void warpPointer(int x, int y) override;

  void setScreenSize(int width, int height) override;
  void showWindow() override { shown_ = true; }
  void present(const PixelView& screen, const Rect& area) override;
  void presentShifted(const PixelView& screen, int dx, int dy) override;
  void presentStretched(const PixelView& source, const Rect& from, const Rect& to) override;
  void presentDrawn(const std::function<void(const PixelTarget&)>& draw) override;
  // What a window would show, for tests and the shell.
  PixelView windowPicture() const override { return picture_.view(); }
  // Kept for tests: nothing shows a pointer.
  void setCursor(const CursorImage& cursor) override { cursor_ = cursor; }
  void setCaption(const std::string& utf8) override { caption_ = utf8; }
  void setFullScreen(bool on) override { fullScreen_ = on; }
  bool saveWindowPicture(const std::string& path) override;
  bool fullScreen() const override { return fullScreen_; }

  // Informing boxes answer Ok at once; the others take the next `answer` whose time has come:
  // yes / ok accept, no / cancel decline, any other text accepts. Every box is printed to
  // standard error as "title\ntext\n".
  Answer messageBox(const std::string& titleUtf8, const std::string& textUtf8,
                    MessageBoxKind kind, MessageBoxIcon icon) override;
  // Each try takes the next `answer` whose time has come: `cancel` presses Esc, `ok` keeps the
  // default text, any other answer is the text typed; no answer at the first try: the default
  // text. A refusal is printed to standard error like a box; with no answer due, the clock
  // runs on to the next event until an answer comes (or the limit).
  std::optional<std::string> inputText(const InputDialog& dialog) override;
  void volumeDialog(VolumeLevels levels, const std::function<void(const VolumeLevels&)>& changed) override;
  std::optional<int> chooseFromList(const ListDialog& dialog) override;
  void setMenuBar(const std::vector<MenuItem>& items) override { menuBar_ = items; }
  void checkMenuItem(int id, bool checked) override;

  // No desktop: the request is recorded (desktopRequests) and nothing is opened.
  bool openWithDesktop(const std::string& target) override;
  bool desktopHandlerRunning() override { return false; }
  bool startProcess(const std::string& commandLine, bool maximised) override;
  bool childRunning() override;
  void* loadModule(const std::string& path) override;
  void* moduleSymbol(void* module, const char* name) override;
  void unloadModule(void* module) override;
  std::string registryFile() override;

  Audio& audio() override { return mixer_; }
  // Decoded with FFmpeg as in a window; a video lasts its length on the virtual clock.
  Video& video() override { return videoPlayer_; }

  const CursorImage& cursor() const { return cursor_; }
  const std::string& caption() const { return caption_; }
  bool windowShown() const { return shown_; }
  const std::vector<std::string>& desktopRequests() const { return desktopRequests_; }
  const std::vector<MenuItem>& menuBar() const { return menuBar_; }

 private:
  struct Timer {
    uint32_t period = 0;
    uint64_t nextTick = 0;
  };

  uint64_t nextEventTime() const;
  uint64_t nextTimerTime() const;
  // Turns every event whose time has come into its effect, in order.
  void deliverDueEvents();
  void deliver(const HeadlessEvent& event);
  void postPointer(uint32_t id, int32_t x, int32_t y);
  void fireTimers(uint64_t horizon);
  bool timerTickQueued(int id) const;
  // Moves the clock to `target`, delivering events and timer ticks on the way; throws
  // RunStopped(3) when `target` reaches the limit.
  void advanceTo(uint64_t target);
  void takeExecSignal();
  // Blocks in real time while a started program runs, until it signals or ends.
  void waitForStartedProgram();
  std::optional<std::string> takeAnswer();

  std::vector<HeadlessEvent> events_;
  size_t nextEvent_ = 0;
  uint64_t now_ = 0;
  uint64_t untilMs_;
  int64_t epochSeconds_;
  std::deque<Message> queue_;
  std::map<int, Timer> timers_;
  std::deque<std::string> answers_;
  bool held_[static_cast<int>(Key::RightButton) + 1] = {};
  int pointerX_ = 0, pointerY_ = 0;

  WindowPicture picture_;
  CursorImage cursor_;
  std::string caption_;
  bool shown_ = false;
  bool fullScreen_ = false;
  std::vector<std::string> desktopRequests_;
  AudioLog audioLog_;
  VirtualMixer mixer_;
  FfmpegVideo videoPlayer_{mixer_};
  std::vector<MenuItem> menuBar_;
};

// Reads the events file (shot names are taken relative to the current folder now, before the
// engine moves into the game folder). Throws std::runtime_error with a readable message when the
// events file cannot be read or has a malformed line (the message names the line).
std::unique_ptr<Platform> createHeadlessPlatform(const HeadlessOptions& options);

}  // namespace tesmark::platform
