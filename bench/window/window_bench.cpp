// The engine in a real window against the smallest SDL2 program that shows a picture
// (sdl_reference), both as separate processes on an X server of the benchmark's own (Xvfb):
// - first_picture_ms: from the start of the process to the picture being in the window, found
//   by reading the screen's pixel at the middle of the window until it has the picture's
//   colour. The engine's game shows its picture right after the start-up cycle's 505 ms of
//   sleeps, which are taken off.
// - cpu_share_in_wait_pct: processor time over wall time while the engine waits with three
//   animated sprites, and while the reference sits in an idle event loop (the difference of
//   a long and a short run of each, so start-up and end cancel out).
// - peak_rss_MB: the peak resident memory of the windowed run and of the same game headless.
// The engine's headers come before Xlib's, whose macros (None, Status, ...) would clash.
#include "graphics/bmp.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tesmark {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned long kPictureColour = 0x336699;
constexpr double kStartSleepsMs = 505;

// An Xvfb that picks a free display number itself and says which.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n > 0) display_ = ":" + std::string(buf, std::strcspn(buf, "\n"));
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Run {
  double firstPictureMs = 0;  // from the start of the process
  double cpuSeconds = 0;
  double peakMB = 0;
};

// Starts `args` on the display and, when `watch`, times the first appearance of the picture
// colour in the middle of its window; then waits for the end.
// Windows that go away while the benchmark reads them raise errors it does not need.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

std::optional<Run> runProgram(const std::string& display, const std::vector<std::string>& args, bool watch) {
  XSetErrorHandler(ignoreXError);
  Display* x = nullptr;
  for (int attempt = 0; attempt < 50 && !(x = XOpenDisplay(display.c_str())); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a server still busy starting
  }
  if (!x) {
    std::fprintf(stderr, "cannot open the display %s\n", display.c_str());
    return std::nullopt;
  }
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  XSync(x, False);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Run run;
  bool found = !watch;
  std::vector<Window> windows;  // every window mapped since the start
  int status = 0;
  rusage usage{};
  bool ended = false;
  while (!found && !ended) {
    ended = wait4(pid, &status, WNOHANG, &usage) == pid;
    while (XPending(x)) {
      XEvent ev;
      XNextEvent(x, &ev);
      if (ev.type == MapNotify) windows.push_back(ev.xmap.window);
    }
    for (Window window : windows) {
      // The screen at the middle of the window, read from the root window, which is always
      // viewable; a window that went away gives no colour.
      XWindowAttributes at;
      Window child;
      int cx = 0, cy = 0;
      if (XGetWindowAttributes(x, window, &at) &&
          XTranslateCoordinates(x, window, DefaultRootWindow(x), at.width / 2, at.height / 2, &cx, &cy, &child)) {
        if (XImage* image = XGetImage(x, DefaultRootWindow(x), cx, cy, 1, 1, AllPlanes, ZPixmap)) {
          found = found || (XGetPixel(image, 0, 0) & 0xFFFFFF) == kPictureColour;
          XDestroyImage(image);
        }
      }
    }
    if (found) run.firstPictureMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!ended) wait4(pid, &status, 0, &usage);
  XCloseDisplay(x);
  if (!found || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: %s, exit status %d\n", args[0].c_str(), found ? "picture shown" : "no picture", status);
    return std::nullopt;
  }
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024;
  return run;
}

// A game that shows #336699 at once after *start, then three animated sprites, waits
// `waitMs` and ends.
fs::path writeGame(const fs::path& dir, int waitMs) {
  fs::create_directories(dir);
  DibPicture cells;
  cells.createDib(128, 32, 24);
  for (int y = 0; y < 32; ++y) {
    uint8_t* row = cells.row(y);
    for (int i = 0; i < 128 * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
  }
  const std::vector<uint8_t> bmp = encodeBmpFile(cells);
  std::ofstream(dir / "cells.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  std::ofstream(dir / "0.txt", std::ios::binary)
      << "*define\ngame\n*start\nbg #336699,1\n"
         "lsp 1,\":l/4,100,0;cells.bmp\",10,10\nlsp 2,\":l/4,150,0;cells.bmp\",60,10\n"
         "lsp 3,\":l/4,200,0;cells.bmp\",110,10\nprint 1\nwait " << waitMs << "\nend\n";
  return dir;
}

void BM_WindowAgainstSmallestSdlProgram(benchmark::State& state) {
  XServer server;
  if (server.display().empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  const std::string engine = std::string(TESMARK_BINARY_DIR) + "/tesmark";
  const std::string reference = std::string(TESMARK_BINARY_DIR) + "/sdl_reference";
  char tmpl[] = "/tmp/tesmark-window-bench-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  constexpr int kShort = 500, kLong = 4500;
  const fs::path shortGame = writeGame(dir / "short", kShort), longGame = writeGame(dir / "long", kLong);

  double engineFirst = 1e9, referenceFirst = 1e9, engineCpu = 0, referenceCpu = 0;
  double windowPeak = 0, headlessPeak = 0;
  for (auto _ : state) {
    auto es = runProgram(server.display(), {engine, shortGame.string()}, true);
    auto el = runProgram(server.display(), {engine, longGame.string()}, true);
    auto rs = runProgram(server.display(), {reference, std::to_string(kShort)}, true);
    auto rl = runProgram(server.display(), {reference, std::to_string(kLong)}, true);
    auto headless = runProgram(server.display(), {engine, "--headless", longGame.string()}, false);
    if (!es || !el || !rs || !rl || !headless) {
      state.SkipWithError("a run failed");
      break;
    }
    engineFirst = std::min({engineFirst, es->firstPictureMs - kStartSleepsMs, el->firstPictureMs - kStartSleepsMs});
    referenceFirst = std::min({referenceFirst, rs->firstPictureMs, rl->firstPictureMs});
    // Processor time is counted in ticks: the mean over the iterations.
    engineCpu += (el->cpuSeconds - es->cpuSeconds) / ((kLong - kShort) * 1e-3) / state.max_iterations;
    referenceCpu += (rl->cpuSeconds - rs->cpuSeconds) / ((kLong - kShort) * 1e-3) / state.max_iterations;
    windowPeak = std::max(windowPeak, el->peakMB);
    headlessPeak = std::max(headlessPeak, headless->peakMB);
  }
  state.counters["first_picture_ms"] = engineFirst;
  state.counters["sdl_first_picture_ms"] = referenceFirst;
  state.counters["x_sdl_first_picture"] = engineFirst / referenceFirst;
  state.counters["cpu_share_in_wait_pct"] = 100 * engineCpu;
  state.counters["sdl_idle_cpu_share_pct"] = 100 * referenceCpu;
  state.counters["peak_rss_MB"] = windowPeak;
  state.counters["headless_peak_rss_MB"] = headlessPeak;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_WindowAgainstSmallestSdlProgram)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace tesmark
