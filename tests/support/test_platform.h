// A minimal platform for in-process engine tests: a clock that moves only when the engine
// sleeps or waits, an empty queue unless a test posts messages, and recorded side effects.
// Calls a test has no use for yet throw platform::NotImplemented, so an engine that starts using
// one shows up as a failing test instead of a silent false.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/headless/virtual_mixer.h"
#include "platform/platform.h"
#include "platform/posix_services.h"
#include "platform/window_picture.h"

namespace tesmark::testing {

// One object stands in for the platform and five of its services, so the accessors below return
// the object itself and the services share one clock and one message queue. The members are
// public: a test sets the time or queue before a run and reads the recorded boxes, lists and
// caption after it.
class TestPlatform : public platform::Platform,
                     public platform::Clock,
                     public platform::Input,
                     public platform::Window,
                     public platform::Dialogs,
                     public platform::System {
 public:
  platform::Clock& clock() override { return *this; }
  platform::Input& input() override { return *this; }
  platform::Window& window() override { return *this; }
  platform::Dialogs& dialogs() override { return *this; }
  platform::System& system() override { return *this; }

  uint32_t ticks() override { return now; }
  // The limit is checked after the clock has moved: a sleep that ends exactly at 600000 returns,
  // while one that ends at 600001 throws with `now` already advanced.
  void sleep(uint32_t ms) override {
    now += ms;
    if (now > kLimitMs) throw platform::RunStopped(3);
  }
  // A queued message ends the wait without moving the clock. With an empty queue no message can
  // arrive during the wait, so only a deadline can end it: without one, or with one beyond the
  // limit, the run stops here instead of hanging.
  void waitMessage(std::optional<uint32_t> deadline) override {
    if (!queue.empty()) return;
    if (!deadline || *deadline > kLimitMs) throw platform::RunStopped(3);
    // The signed difference keeps the clock from running backwards: with `now` at 1000, a deadline
    // of 900 gives -100 and the time stays at 1000.
    if (static_cast<int32_t>(*deadline - now) > 0) now = *deadline;
  }
  void waitRealTime(uint32_t) override { throw platform::RunStopped(3); }
  // The epoch plus the clock in UTC, as headless runs see it.
  platform::TimeOfDay timeOfDay() override { return platform::utcTimeOfDay(epochSeconds + now / 1000); }

  // Messages come out in the order they were posted. With `remove` false the same message stays in
  // front for the next call; on an empty queue `out` is left untouched.
  bool peekMessage(platform::Message& out, bool remove) override {
    if (queue.empty()) return false;
    out = queue.front();
    if (remove) queue.pop_front();
    return true;
  }
  void postMessage(const platform::Message& m) override { queue.push_back(m); }
  // Removes queued messages whose id is in the list, wherever they stand, and keeps the order of
  // the others.
  void discardMessages(std::initializer_list<uint32_t> ids) override {
    std::erase_if(queue, [&](const platform::Message& m) {
      for (uint32_t id : ids) if (m.id == id) return true;
      return false;
    });
  }
  void setTimer(int, uint32_t) override {}
  bool keyHeld(platform::Key) override { return false; }
  void pointerPosition(int& x, int& y) override { x = y = 0; }
  void warpPointer(int, int) override {}

  // The picture has to follow the screen size because the present calls below draw into it and
  // windowPicture() shows it.
  void setScreenSize(int w, int h) override {
    width = w;
    height = h;
    picture.resize(w, h);
  }
  void showWindow() override { shown = true; }
  void present(const platform::PixelView& s, const platform::Rect& a) override { picture.copy(s, a); }
  void presentDrawn(const std::function<void(const platform::PixelTarget&)>& draw) override { draw(picture.target()); }
  void presentShifted(const platform::PixelView& s, int dx, int dy) override { picture.shifted(s, dx, dy); }
  void presentStretched(const platform::PixelView& s, const platform::Rect& from, const platform::Rect& to) override {
    picture.stretched(s, from, to);
  }
  platform::PixelView windowPicture() const override { return picture.view(); }
  void setCursor(const platform::CursorImage& c) override { cursor = c; }
  void setCaption(const std::string& utf8) override { caption = utf8; }
  void setFullScreen(bool on) override { full = on; }
  bool fullScreen() const override { return full; }
  bool saveWindowPicture(const std::string&) override {
    throw platform::NotImplemented("TestPlatform::saveWindowPicture");
  }

  // Never blocks: the box is recorded as title, newline, text, and the answer is Yes whatever kind
  // of box was asked for.
  platform::Answer messageBox(const std::string& title, const std::string& text, platform::MessageBoxKind,
                              platform::MessageBoxIcon) override {
    boxes.push_back(title + "\n" + text);
    return platform::Answer::Yes;
  }
  std::optional<std::string> inputText(const platform::InputDialog&) override {
    throw platform::NotImplemented("TestPlatform::inputText");
  }
  // Reports the starting levels back once before returning, so the caller's change handler runs
  // although no level differs.
  void volumeDialog(platform::VolumeLevels levels,
                    const std::function<void(const platform::VolumeLevels&)>& changed) override {
    changed(levels);
  }
  // Acts like a user who confirms the entry that was already current.
  std::optional<int> chooseFromList(const platform::ListDialog& dialog) override {
    lists.push_back(dialog);
    return dialog.current;
  }
  void setMenuBar(const std::vector<platform::MenuItem>& items) override { menuBar = items; }
  void checkMenuItem(int, bool) override {}

  bool openWithDesktop(const std::string& target) override { opened.push_back(target); return true; }
  bool startProcess(const std::string& commandLine, bool) override { started.push_back(commandLine); return true; }
  bool desktopHandlerRunning() override { return false; }
  bool childRunning() override { return false; }
  void* loadModule(const std::string&) override { throw platform::NotImplemented("TestPlatform::loadModule"); }
  void* moduleSymbol(void*, const char*) override { throw platform::NotImplemented("TestPlatform::moduleSymbol"); }
  void unloadModule(void*) override { throw platform::NotImplemented("TestPlatform::unloadModule"); }
  std::string registryFile() override { return platform::userRegistryFile(); }
  platform::Audio& audio() override { return mixer; }
  platform::Video& video() override { throw platform::NotImplemented("TestPlatform::video"); }

  static constexpr uint32_t kLimitMs = 600000;
  uint32_t now = 0;
  // Whole seconds of `now` are added to this for the time of day: at 1999 ms it has advanced by 1.
  int64_t epochSeconds = 946684800;
  std::deque<platform::Message> queue;
  int width = 0, height = 0;
  platform::WindowPicture picture;
  platform::CursorImage cursor;
  bool shown = false, full = false;
  std::string caption;
  std::vector<std::string> boxes, opened, started;
  std::vector<platform::MenuItem> menuBar;
  std::vector<platform::ListDialog> lists;  // every list dialog shown
  // The lambda reads `now` through `this` at each call, so the mixer follows the virtual clock.
  // The platform must therefore stay at the address where it was built for as long as the mixer is
  // used.
  platform::VirtualMixer mixer{[this] { return uint64_t{now}; }, nullptr};
};

}  // namespace tesmark::testing
