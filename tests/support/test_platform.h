// A minimal platform for in-process engine tests: a clock that moves only when the engine
// sleeps or waits, an empty queue unless a test posts messages, and recorded side effects.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window_picture.h"

namespace tesmark::testing {

class TestPlatform : public platform::Platform {
 public:
  uint32_t ticks() override { return clock; }
  void sleep(uint32_t ms) override {
    clock += ms;
    if (clock > kLimitMs) throw platform::RunStopped(3);
  }
  void waitMessage(std::optional<uint32_t> deadline) override {
    if (!queue.empty()) return;
    if (!deadline || *deadline > kLimitMs) throw platform::RunStopped(3);
    if (static_cast<int32_t>(*deadline - clock) > 0) clock = *deadline;
  }
  void waitRealTime(uint32_t) override { throw platform::RunStopped(3); }
  bool peekMessage(platform::Message& out, bool remove) override {
    if (queue.empty()) return false;
    out = queue.front();
    if (remove) queue.pop_front();
    return true;
  }
  void postMessage(const platform::Message& m) override { queue.push_back(m); }
  void discardMessages(std::initializer_list<uint32_t> ids) override {
    std::erase_if(queue, [&](const platform::Message& m) {
      for (uint32_t id : ids) if (m.id == id) return true;
      return false;
    });
  }
  void setTimer(int, uint32_t) override {}
  bool keyHeld(platform::Key) override { return false; }
  void pointerPosition(int& x, int& y) override { x = y = 0; }
  void setScreenSize(int w, int h) override {
    width = w;
    height = h;
    picture.resize(w, h);
  }
  void showWindow() override { shown = true; }
  void present(const platform::PixelView& s, const platform::Rect& a) override { picture.copy(s, a); }
  void presentShifted(const platform::PixelView& s, int dx, int dy) override { picture.shifted(s, dx, dy); }
  void presentStretched(const platform::PixelView& s, const platform::Rect& from, const platform::Rect& to) override {
    picture.stretched(s, from, to);
  }
  platform::PixelView windowPicture() const override { return picture.view(); }
  void setCursor(const platform::CursorImage& c) override { cursor = c; }
  void setCaption(const std::string& utf8) override { caption = utf8; }
  void setFullScreen(bool on) override { full = on; }
  bool fullScreen() const override { return full; }
  bool saveWindowPicture(const std::string&) override { return false; }
  platform::Answer messageBox(const std::string& title, const std::string& text, platform::MessageBoxKind,
                              platform::MessageBoxIcon) override {
    boxes.push_back(title + "\n" + text);
    return platform::Answer::Yes;
  }
  bool openWithDesktop(const std::string& target) override { opened.push_back(target); return true; }
  bool startProcess(const std::string& commandLine, bool) override { started.push_back(commandLine); return true; }
  bool childRunning() override { return false; }
  void* loadModule(const std::string&) override { return nullptr; }
  void* moduleSymbol(void*, const char*) override { return nullptr; }
  void unloadModule(void*) override {}

  static constexpr uint32_t kLimitMs = 600000;
  uint32_t clock = 0;
  std::deque<platform::Message> queue;
  int width = 0, height = 0;
  platform::WindowPicture picture;
  platform::CursorImage cursor;
  bool shown = false, full = false;
  std::string caption;
  std::vector<std::string> boxes, opened, started;
};

}  // namespace tesmark::testing
