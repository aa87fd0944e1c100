// The SDL2 backend: the window, the message queue fed by SDL events, timers and blocking
// waits, message boxes, sound, and the POSIX services shared with the headless backend.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/ffmpeg_video.h"
#include "platform/posix_services.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_controller.h"
#include "platform/sdl/sdl_cursor.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window.h"

namespace tesmark::platform {
namespace {

// A wait looks for the signals of started programs at least this often: SDL's wait cannot
// watch their file descriptor, and a release that much late is harmless.
constexpr int32_t kExecSignalPollMs = 50;

// Milliseconds from `now` until `deadline` on the wrapping clock (negative once passed).
int32_t msUntil(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(deadline - now); }

void setHints() {
  // Ctrl+C in a terminal ends the process as usual instead of asking to close the window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The click that brings the window to the front counts as a click in the game.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

// The reference to SDL's video subsystem that a successful display check keeps for the
// platform made next, so the display is not closed and opened again.
bool videoKeptByCheck = false;

// Holds one reference to SDL's video subsystem for the lifetime of the platform.
struct VideoSubsystem {
  VideoSubsystem() {
    if (std::exchange(videoKeptByCheck, false)) return;
    setHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
    }
  }
  ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
};

struct Timer {
  int id;
  uint32_t period;
  uint32_t next;
};

class SdlPlatform final : public Platform,
                          public Clock,
                          public Input,
                          public Window,
                          public Dialogs,
                          public System {
 public:
  explicit SdlPlatform(const std::string& audioLogFile)
      : audio_([this] { queue_.push_back({.id = kMsgMciNotify, .wParam = 1}); }) {
    installExecSignals();
    SDL_StartTextInput();
    if (!audioLogFile.empty() && !audio_.openLog(audioLogFile)) {
      throw std::runtime_error("cannot write the audio log " + audioLogFile);
    }
  }

  Clock& clock() override { return *this; }
  Input& input() override { return *this; }
  Window& window() override { return *this; }
  Dialogs& dialogs() override { return *this; }
  System& system() override { return *this; }

  // ---- Clock and waiting ----
  uint32_t ticks() override { return SDL_GetTicks(); }
  void sleep(uint32_t ms) override { SDL_Delay(ms); }
  void waitRealTime(uint32_t ms) override { waitForExecSignal(ms); }
  TimeOfDay timeOfDay() override { return localTimeOfDay(); }

  void waitMessage(std::optional<uint32_t> deadline) override {
    for (;;) {
      pump();
      if (!queue_.empty()) return;
      const uint32_t now = SDL_GetTicks();
      int32_t timeout = kExecSignalPollMs;
      if (deadline) {
        const int32_t left = msUntil(now, *deadline);
        if (left <= 0) return;
        timeout = std::min(timeout, left);
      }
      for (const Timer& t : timers_) timeout = std::min(timeout, std::max(msUntil(now, t.next), 0));
      if (const auto step = cursor_.nextChange()) timeout = std::min(timeout, std::max(msUntil(now, *step), 0));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout)) handle(event);
    }
  }

  // ---- Message queue ----
  bool peekMessage(Message& out, bool remove) override {
    if (queue_.empty()) pumpThrottled();
    if (queue_.empty()) return false;
    out = queue_.front();
    if (remove) queue_.pop_front();
    return true;
  }

  bool takeMessage(uint32_t id, Message& out) override {
    if (queue_.empty()) pumpThrottled();
    return takeQueued(id, out);
  }

  void postMessage(const Message& m) override { queue_.push_back(m); }

  void discardMessages(std::initializer_list<uint32_t> ids) override {
    pump();
    std::erase_if(queue_, [ids](const Message& m) {
      return std::find(ids.begin(), ids.end(), m.id) != ids.end();
    });
  }

  void setTimer(int id, uint32_t periodMs) override {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
    if (periodMs > 0) timers_.push_back({id, periodMs, SDL_GetTicks() + periodMs});
  }

  // ---- Input polls ----
  bool keyHeld(Key key) override {
    pumpThrottled();  // key state follows the events SDL has read
    return window_.hasFocus() && (sdl::keyDown(key) || controllers_.held(key));
  }

  void pointerPosition(int& x, int& y) override {
    int globalX, globalY, windowX, windowY;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window_.handle(), &windowX, &windowY);
    window_.toPicture(globalX - windowX, globalY - windowY, x, y);
  }

  // The move is queued at once rather than left to the display server's motion event, which
  // may come a pass later; when that one arrives it repeats the same position.
  void warpPointer(int x, int y) override {
    int windowX, windowY;
    window_.toWindow(x, y, windowX, windowY);
    SDL_WarpMouseInWindow(window_.handle(), windowX, windowY);
    tracker_.pointerX = x;
    tracker_.pointerY = y;
    queue_.push_back({.id = kMsgMouseMove, .x = x, .y = y});
  }

  // ---- The window ----
  void setScreenSize(int width, int height) override { window_.setSize(width, height); }
  void showWindow() override { window_.show(); }
  void present(const PixelView& screen, const Rect& area) override {
    window_.present(screen, area);
  }
  void presentShifted(const PixelView& screen, int dx, int dy) override {
    window_.presentShifted(screen, dx, dy);
  }
  void presentDrawn(const std::function<void(const PixelTarget&)>& draw) override { window_.presentDrawn(draw); }
  void presentStretched(const PixelView& source, const Rect& from, const Rect& to) override {
    window_.presentStretched(source, from, to);
  }
  PixelView windowPicture() const override { return window_.picture(); }
  void setCursor(const CursorImage& cursor) override { cursor_.set(cursor, SDL_GetTicks()); }
  void setCaption(const std::string& utf8) override { window_.setCaption(utf8); }
  void setFullScreen(bool on) override { window_.setFullScreen(on); }
  bool saveWindowPicture(const std::string& path) override {
    return writeBmp24(path, window_.picture());
  }
  bool fullScreen() const override { return window_.fullScreen(); }

  // ---- Dialogs ----
  Answer messageBox(const std::string& titleUtf8, const std::string& textUtf8, MessageBoxKind kind,
                    MessageBoxIcon icon) override;
  // The menu bar and dialogs are drawn with Dear ImGui in the window (sdl_ui.h). A dialog runs
  // its own loop that keeps drawing and hands timer ticks and paints to the window procedure.
  std::optional<std::string> inputText(const InputDialog& dialog) override {
    window_.ui().openInput(dialog);
    runModal();
    return window_.ui().textAnswer();
  }
  void volumeDialog(VolumeLevels levels, const std::function<void(const VolumeLevels&)>& changed) override {
    window_.ui().openVolume(levels, changed);
    runModal();
  }
  std::optional<int> chooseFromList(const ListDialog& dialog) override {
    window_.ui().openList(dialog);
    runModal();
    return window_.ui().listAnswer();
  }
  void setMenuBar(const std::vector<MenuItem>& items) override { window_.setMenuBar(items); }
  void checkMenuItem(int id, bool checked) override {
    window_.ui().checkMenuItem(id, checked);
    window_.redraw();
  }

  // ---- Sound ----
  Audio& audio() override { return audio_; }
  Video& video() override { return videoPlayer_; }

  // ---- Files and processes ----
  bool openWithDesktop(const std::string& target) override {
    return openWithDesktopHandler(target);
  }
  bool startProcess(const std::string& commandLine, bool) override {
    return startCommandLine(commandLine);
  }
  bool desktopHandlerRunning() override { return desktopHandlerStillRunning(); }
  bool childRunning() override { return startedProgramRunning(); }
  void* loadModule(const std::string& path) override { return loadSharedModule(path); }
  void* moduleSymbol(void* module, const char* name) override {
    return sharedModuleSymbol(module, name);
  }
  void unloadModule(void* module) override { unloadSharedModule(module); }
  std::string registryFile() override { return userRegistryFile(); }

 private:
  // Runs the open dialog until it closes: every event goes to the interface (the game window
  // takes no input meanwhile), a frame follows each, and timer ticks, paints and the signals
  // of started programs keep reaching the window procedure.
  void runModal() {
    // A stop signal leaves the dialog by exception: it must not stay open behind it.
    struct CloseOnExit {
      sdl::Window& window;
      ~CloseOnExit() { window.ui().closeDialog(); }
    } closeOnExit{window_};
    window_.redraw();
    while (window_.ui().dialogOpen()) {
      const uint32_t before = SDL_GetTicks();
      int32_t timeout = kExecSignalPollMs;
      for (const Timer& t : timers_) timeout = std::min(timeout, std::max(msUntil(before, t.next), 0));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout)) {
        do {
          handleModal(event);
        } while (window_.ui().dialogOpen() && SDL_PollEvent(&event));
      }
      const uint32_t now = SDL_GetTicks();
      audio_.poll();
      postDueTimers(now);
      cursor_.tick(now);
      if (const int signal = takeStopSignal()) throw RunStopped(128 + signal);
      if (uint32_t id = takeExecSignalMessage()) queue_.push_back({.id = id});
      for (Message m; takeQueued(kMsgTimer, m) || takeQueued(kMsgPaint, m);) {
        if (modalHandler_) modalHandler_(m);
      }
    }
    window_.redraw();
    // The input that went to the dialog is not the game's.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  }

  void handleModal(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) {
      // The window's close box waits until the dialog is answered.
      if (event.window.event != SDL_WINDOWEVENT_CLOSE) handle(event);
      return;
    }
    if (event.type == SDL_RENDER_DEVICE_RESET) {
      handle(event);
      return;
    }
    // A controller plugged in meanwhile is opened and the buttons held are followed, but
    // nothing reaches the game: the buttons work the dialog.
    std::deque<Message> none;
    if (controllers_.translate(event, tracker_, none) && event.type != SDL_CONTROLLERBUTTONDOWN &&
        event.type != SDL_CONTROLLERBUTTONUP) {
      return;
    }
    window_.offerEvent(event);
  }

  bool takeQueued(uint32_t id, Message& out) {
    const auto found =
        std::find_if(queue_.begin(), queue_.end(), [id](const Message& m) { return m.id == id; });
    if (found == queue_.end()) return false;
    out = *found;
    queue_.erase(found);
    return true;
  }

  // Moves every event SDL has into the queue, then due timers and signals of started programs.
  void pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    lastPoll_ = SDL_GetTicks();
    audio_.poll();
    postDueTimers(lastPoll_);
    cursor_.tick(lastPoll_);
    // A stop signal ends the run in order from inside any wait (exit status 128 + n).
    if (const int signal = takeStopSignal()) throw RunStopped(128 + signal);
    if (uint32_t id = takeExecSignalMessage()) queue_.push_back({.id = id});
  }

  // Queue polls come in bursts (one per sprite while animating, one per statement for the
  // click trap): asking the display server once a millisecond is enough.
  void pumpThrottled() {
    if (SDL_GetTicks() != lastPoll_) pump();
  }

  void postDueTimers(uint32_t now) {
    for (Timer& t : timers_) {
      if (msUntil(now, t.next) > 0) continue;
      // Like the system timer, a timer that is not taken does not pile up messages.
      const bool pending = std::any_of(queue_.begin(), queue_.end(), [&t](const Message& m) {
        return m.id == kMsgTimer && m.wParam == t.id;
      });
      if (!pending) queue_.push_back({.id = kMsgTimer, .wParam = t.id});
      // Ticks stay on multiples of the period from the start; missed ones are skipped.
      t.next += (static_cast<uint32_t>(now - t.next) / t.period + 1) * t.period;
    }
  }

  void handle(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: queue_.push_back({.id = kMsgClose}); break;
        case SDL_WINDOWEVENT_EXPOSED: {
          window_.redraw();
          const bool pending = std::any_of(queue_.begin(), queue_.end(),
                                           [](const Message& m) { return m.id == kMsgPaint; });
          if (!pending) queue_.push_back({.id = kMsgPaint});
          break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: window_.redraw(); break;
        default: break;
      }
      return;
    }
    if (event.type == sdl::Audio::endEventType()) {
      audio_.poll();
      return;
    }
    if (event.type == SDL_RENDER_DEVICE_RESET) {
      window_.reloadTexture();
      return;
    }
    if (window_.offerEvent(event)) {
      if (const std::optional<int> id = window_.ui().takeCommand()) {
        queue_.push_back({.id = kMsgCommand, .wParam = *id});
      }
      return;
    }
    if (controllers_.translate(event, tracker_, queue_)) return;
    SDL_Event mapped = event;
    if (event.type == SDL_MOUSEMOTION) window_.toPicture(event.motion.x, event.motion.y, mapped.motion.x, mapped.motion.y);
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
      window_.toPicture(event.button.x, event.button.y, mapped.button.x, mapped.button.y);
    }
    sdl::translateInput(mapped, tracker_, queue_);
  }

  VideoSubsystem video_;
  std::deque<Message> queue_;
  sdl::Window window_;
  sdl::Cursor cursor_;
  sdl::Audio audio_;
  FfmpegVideo videoPlayer_{audio_};
  sdl::Controllers controllers_;
  sdl::InputTracker tracker_;
  std::vector<Timer> timers_;
  uint32_t lastPoll_ = 0;
};

Answer SdlPlatform::messageBox(const std::string& titleUtf8, const std::string& textUtf8,
                               MessageBoxKind kind, MessageBoxIcon icon) {
  if (window_.shown()) {
    window_.ui().openMessageBox(titleUtf8, textUtf8, kind, icon);
    runModal();
    return window_.ui().boxAnswer();
  }
  // Before the window shows (a second instance, an error at start) the desktop's own box.
  constexpr Uint32 kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  auto button = [](Uint32 flags, Answer answer, const char* label) {
    return SDL_MessageBoxButtonData{flags, static_cast<int>(answer), label};
  };
  std::vector<SDL_MessageBoxButtonData> buttons;
  Answer dismissed = Answer::Ok;  // the answer when the box is closed without a button
  switch (kind) {
    case MessageBoxKind::Ok: buttons = {button(kReturn | kEscape, Answer::Ok, "OK")}; break;
    case MessageBoxKind::YesNo:
      buttons = {button(kReturn, Answer::Yes, "はい"), button(0, Answer::No, "いいえ")};
      dismissed = Answer::No;
      break;
    case MessageBoxKind::OkCancel:
      buttons = {button(kReturn, Answer::Ok, "OK"), button(kEscape, Answer::Cancel, "キャンセル")};
      dismissed = Answer::Cancel;
      break;
  }
  Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  if (icon == MessageBoxIcon::Stop) flags |= SDL_MESSAGEBOX_ERROR;
  if (icon == MessageBoxIcon::Question || icon == MessageBoxIcon::Information) {
    flags |= SDL_MESSAGEBOX_INFORMATION;
  }
  const SDL_MessageBoxData data{flags,
                                window_.shown() ? window_.handle() : nullptr,
                                titleUtf8.c_str(),
                                textUtf8.c_str(),
                                static_cast<int>(buttons.size()),
                                buttons.data(),
                                nullptr};
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    // No box can be shown (the X server lacks the fonts SDL needs, say): answer as the
    // headless backend does, with the first button, and leave the text on standard error.
    std::fprintf(stderr, "%s\n%s\n", titleUtf8.c_str(), textUtf8.c_str());
    return static_cast<Answer>(buttons.front().buttonid);
  }
  // The box is modal: input that reached the game window meanwhile is dropped.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  return chosen >= 0 ? static_cast<Answer>(chosen) : dismissed;
}

}  // namespace

bool sdlDisplayAvailable(std::string& reason) {
  setHints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  // Without a display server SDL falls back to drivers that show nothing; those count only
  // when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool invisible = driver == "offscreen" || driver == "dummy";
  const bool available = SDL_GetNumVideoDisplays() > 0 && (!invisible || (asked && *asked));
  if (!available) {
    reason = "no display server found";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else if (videoKeptByCheck) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);  // a reference is already kept
  } else {
    videoKeptByCheck = true;
  }
  return available;
}

std::unique_ptr<Platform> createSdlPlatform(const std::string& audioLogFile) {
  return std::make_unique<SdlPlatform>(audioLogFile);
}

int sdlDesktopColourDepth() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  return SDL_BITSPERPIXEL(mode.format);
}

}  // namespace tesmark::platform
