// Composition of the whole 800 x 600 scene (background, three standing pictures, 20 sprites in
// mixed transparency modes), and one frame of the crossfade (10) and of the soft masked wipe
// (18) at 800 x 600. An effect frame includes the copy into the window picture that every real
// present makes. The fastest run is reported against the fastest warm memcpy of one screen
// (800 x 600 x 3 bytes), x_memcpy, and against pixman's OVER of one screen, x_pixman_over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/headless/virtual_mixer.h"
#include "engine/engine.h"
#include "graphics/bmp.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "references.h"

namespace {

using namespace tesmark;
namespace fs = std::filesystem;

constexpr int kW = 800, kH = 600;
constexpr size_t kScreenBytes = static_cast<size_t>(kW) * kH * 3;

// A platform whose clock moves only by sleeps and that presents nothing: the engine's own work.
class BenchPlatform final : public platform::Platform,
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
  void sleep(uint32_t ms) override { now += ms; }
  void waitMessage(std::optional<uint32_t> deadline) override {
    if (deadline) now = *deadline;
  }
  void waitRealTime(uint32_t) override { throw platform::NotImplemented("BenchPlatform::waitRealTime"); }
  platform::TimeOfDay timeOfDay() override { return platform::utcTimeOfDay(now / 1000); }
  bool peekMessage(platform::Message&, bool) override { return false; }
  void postMessage(const platform::Message&) override {}
  void discardMessages(std::initializer_list<uint32_t>) override {}
  void setTimer(int, uint32_t) override {}
  bool keyHeld(platform::Key) override { return false; }
  void pointerPosition(int& x, int& y) override { x = y = 0; }
  void warpPointer(int, int) override {}
  void setScreenSize(int, int) override {}
  void showWindow() override {}
  // Copies the rectangle into the window picture, bottom row first, as the window does.
  void present(const platform::PixelView& v, const platform::Rect& r) override {
    ++presents;
    if (!v.bits) return;
    shownPicture.resize(kScreenBytes);
    const size_t bytes = static_cast<size_t>(r.right - r.left) * 3;
    for (int y = r.top; y < r.bottom; ++y) {
      uint8_t* to = shownPicture.data() + static_cast<size_t>(kH - 1 - y) * kW * 3 + r.left * 3;
      std::memcpy(to, v.row(y) + r.left * 3, bytes);
    }
  }
  void presentShifted(const platform::PixelView&, int, int) override { ++presents; }
  void presentDrawn(const std::function<void(const platform::PixelTarget&)>&) override { ++presents; }
  void presentStretched(const platform::PixelView&, const platform::Rect&, const platform::Rect&) override {
    ++presents;
  }
  platform::PixelView windowPicture() const override {
    if (shownPicture.empty()) return {};
    return {shownPicture.data(), kW, kH, kW * 3};
  }
  void setCursor(const platform::CursorImage&) override {}
  void setCaption(const std::string&) override {}
  void setFullScreen(bool) override {}
  bool saveWindowPicture(const std::string&) override {
    throw platform::NotImplemented("BenchPlatform::saveWindowPicture");
  }
  bool fullScreen() const override { return false; }
  platform::Answer messageBox(const std::string&, const std::string&, platform::MessageBoxKind,
                              platform::MessageBoxIcon) override {
    return platform::Answer::Ok;
  }
  std::optional<std::string> inputText(const platform::InputDialog&) override {
    throw platform::NotImplemented("BenchPlatform::inputText");
  }
  void volumeDialog(platform::VolumeLevels, const std::function<void(const platform::VolumeLevels&)>&) override {
    throw platform::NotImplemented("BenchPlatform::volumeDialog");
  }
  std::optional<int> chooseFromList(const platform::ListDialog&) override {
    throw platform::NotImplemented("BenchPlatform::chooseFromList");
  }
  void setMenuBar(const std::vector<platform::MenuItem>&) override {
    throw platform::NotImplemented("BenchPlatform::setMenuBar");
  }
  void checkMenuItem(int, bool) override { throw platform::NotImplemented("BenchPlatform::checkMenuItem"); }
  bool openWithDesktop(const std::string&) override {
    throw platform::NotImplemented("BenchPlatform::openWithDesktop");
  }
  bool startProcess(const std::string&, bool) override {
    throw platform::NotImplemented("BenchPlatform::startProcess");
  }
  bool desktopHandlerRunning() override { return false; }
  bool childRunning() override { return false; }
  void* loadModule(const std::string&) override { throw platform::NotImplemented("BenchPlatform::loadModule"); }
  void* moduleSymbol(void*, const char*) override {
    throw platform::NotImplemented("BenchPlatform::moduleSymbol");
  }
  void unloadModule(void*) override { throw platform::NotImplemented("BenchPlatform::unloadModule"); }
  std::string registryFile() override { throw platform::NotImplemented("BenchPlatform::registryFile"); }
  uint32_t now = 0;
  platform::Audio& audio() override { return mixer; }
  platform::Video& video() override { throw platform::NotImplemented("BenchPlatform::video"); }
  int presents = 0;
  std::vector<uint8_t> shownPicture;
  platform::VirtualMixer mixer{[this] { return uint64_t{now}; }, nullptr};
};

void fillNoise(Surface& s, uint32_t seed) {
  for (int y = 0; y < s.picture.height; ++y) {
    uint8_t* row = s.picture.row(y);
    for (int i = 0; i < s.picture.width * 3; ++i) {
      seed = seed * 1103515245 + 12345;
      row[i] = static_cast<uint8_t>(seed >> 16);
    }
  }
}

Surface picture(int w, int h, uint32_t seed) {
  Surface s;
  s.createPicture(w, h, 24);
  fillNoise(s, seed);
  return s;
}

// An engine with an 800 x 600 screen whose game folder holds the wipe mask.
struct Rig {
  Rig() : dir(makeDir()), e(platform, options()) {
    e.screenWidth = kW;
    e.screenHeight = kH;
    createScreen(e);
  }
  ~Rig() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static fs::path makeDir() {
    std::string tmpl = (fs::temp_directory_path() / "tesmark-bench-XXXXXX").string();
    return mkdtemp(tmpl.data());
  }
  EngineOptions options() {
    EngineOptions o;
    o.gameDir = dir;
    return o;
  }
  fs::path dir;
  BenchPlatform platform;
  Engine e;
};

// Background, three standing pictures and 20 sprites: opaque, keyed by a corner, masked and
// translucent, spread over the screen.
void buildScene(Rig& rig) {
  ScreenSurfaces& s = rig.e.surfaces;
  Scene& sc = rig.e.scene;
  s.bgSurface = picture(kW, kH, 1);
  for (int k = 0; k < 3; ++k) {
    s.standSurface[k] = picture(300, 500, 10 + k);
    s.standSurface[k].transparency = Transparency::LeftUp;
    sc.stand[k] = {"stand", 250 * k - 50, 100};
  }
  for (int i = 0; i < 20; ++i) {
    const int n = i * 12;
    const bool masked = i % 4 == 2;
    Surface& sp = s.spriteSurface[n];
    sp = picture(masked ? 240 : 120, 90, 100 + i);
    sp.transparency = i % 4 == 0 ? Transparency::Copy : i % 4 == 1 ? Transparency::LeftUp
                    : masked ? Transparency::Alpha : Transparency::Keyed;
    if (i % 5 == 0) sp.alpha = 160;
    sc.sprites[n] = {"sprite", (i * 137) % (kW - 100), (i * 71) % (kH - 80), 1};
  }
}

// `work` returns how many frames it ran; the time counted is that of one.
template <typename F>
void againstReferences(benchmark::State& state, F work) {
  Fastest fastest;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double frames = work();
    benchmark::ClobberMemory();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count() / frames;
    fastest.add(seconds);
    state.SetIterationTime(seconds);
  }
  reportAgainstScreenReferences(state, fastest.seconds, kScreenBytes);
}

void composeBench(benchmark::State& state) {
  Rig rig;
  buildScene(rig);
  againstReferences(state, [&] {
    composeScene(rig.e, std::nullopt);
    return 1.0;
  });
}

// The same scene under both colour filters, with ten bar graphs and ten number displays.
void composeFilteredBench(benchmark::State& state) {
  Rig rig;
  buildScene(rig);
  Scene& sc = rig.e.scene;
  sc.negaMode = 1;
  sc.monochrome = true;
  sc.monoRed = 0xf0, sc.monoGreen = 0xd8, sc.monoBlue = 0xa8;
  for (int i = 0; i < 10; ++i) {
    sc.bars[i] = {20, 20 + 40 * i, 300, 12, 10 * i + 5, 100, 0x40c0ff};
    sc.numbers[i] = {400, 20 + 40 * i, 16, 24, 97 * i, 0xffffff};
  }
  againstReferences(state, [&] {
    composeScene(rig.e, std::nullopt);
    return 1.0;
  });
}

// Runs the whole effect over a long duration and reports the time of one of its frames.
void effectFrameBench(benchmark::State& state, int number) {
  Rig rig;
  Surface mask = picture(64, 64, 7);
  const std::vector<uint8_t> bytes = encodeBmpFile(mask.picture);
  std::ofstream(rig.dir / "mask.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  fillNoise(rig.e.surfaces.sceneSurface, 3);
  fillNoise(rig.e.surfaces.screenSurface, 5);
  rig.e.effects.blank = 0;
  // The blends cost the same whatever the pixels, so later runs may fade the scene into itself.
  againstReferences(state, [&] {
    rig.platform.presents = 0;
    runEffect(rig.e, number, 5000, "mask.bmp", std::nullopt);
    return static_cast<double>(rig.platform.presents - 1);  // less the common end
  });
}

BENCHMARK(composeBench)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(composeFilteredBench)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(effectFrameBench, crossfade10, 10)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(4);
BENCHMARK_CAPTURE(effectFrameBench, softWipe18, 18)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(4);

}  // namespace
