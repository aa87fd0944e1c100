// Drawing straight into the window: the shakes and the white-out zoom (which block for their
// whole length without serving messages), `blt`, `ofscpy`, and the mouse cursor picture.
#include <algorithm>
#include <cstring>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/cursor_file.h"
#include "graphics/scene.h"
#include "graphics/text_draw.h"
#include "platform/file_write.h"
#include "platform/window_picture.h"
#include "resources/game_files.h"
#include "resources/resolve.h"

namespace tesmark {
namespace {

// Frames of a fixed length that serve no messages: the rest of the frame is slept.
class BlockingFrames {
 public:
  BlockingFrames(Engine& e, int64_t frameMs) : e_(e), frame_(frameMs) {}
  void start() { start_ = e_.platform.clock().ticks(); }
  void finish() {
    const int64_t elapsed = static_cast<uint32_t>(e_.platform.clock().ticks() - start_);
    if (elapsed < frame_) e_.platform.clock().sleep(static_cast<uint32_t>(frame_ - elapsed));
  }

 private:
  Engine& e_;
  int64_t frame_;
  uint32_t start_ = 0;
};

platform::PixelView screenView(Engine& e) { return e.surfaces.screenSurface.view(); }

void presentScreen(Engine& e) {
  e.platform.window().present(screenView(e), {0, 0, e.screenWidth, e.screenHeight});
}

int shakeOffset(Engine& e, int amplitude) {
  return static_cast<int>(std::clamp<int64_t>((int64_t{e.random.next() % 7} - 3) * amplitude, -65536, 65536));
}

void quakeCommand(Engine& e) {
  const int amplitude = readNumber(e);
  expectComma(e);
  const int duration = readNumber(e);
  BlockingFrames frames(e, 100);
  for (int f = 0; f < duration / 100; ++f) {
    frames.start();
    const int dx = shakeOffset(e, amplitude);
    const int dy = shakeOffset(e, amplitude);
    e.platform.window().presentShifted(screenView(e), dx, dy);
    frames.finish();
  }
  presentScreen(e);
}

// The offsets of one damped cycle of amplitude a in steps of s: up from 0 while below a, down
// from the first multiple of s at or past a while above 0, and the same on the other side.
void cycleOffsets(int a, int s, std::vector<int>& out) {
  const int peak = (a + s - 1) / s * s;
  for (int v = 0; v < a; v += s) out.push_back(v);
  for (int v = peak; v > 0; v -= s) out.push_back(v);
  for (int v = 0; v > -a; v -= s) out.push_back(v);
  for (int v = -peak; v < 0; v += s) out.push_back(v);
}

// quakex and quakey: n damped cycles, each of amplitude 16k and step 4k (3k along y), for
// k = n down to 1, one offset a frame of d / 16n.
void dampedShake(Engine& e, bool vertical) {
  const int cycles = readNumber(e);
  expectComma(e);
  const int duration = readNumber(e);
  // More cycles than pixels of screen would only shake off the screen.
  const int n = std::min(cycles, 4096);
  if (n > 0) {
    BlockingFrames frames(e, duration / (16 * int64_t{n}));
    std::vector<int> offsets;
    for (int k = n; k >= 1; --k) {
      offsets.clear();
      cycleOffsets(16 * k, (vertical ? 3 : 4) * k, offsets);
      for (const int v : offsets) {
        frames.start();
        e.platform.window().presentShifted(screenView(e), vertical ? 0 : v, vertical ? v : 0);
        frames.finish();
      }
    }
  }
  presentScreen(e);
}

void quakexCommand(Engine& e) { dampedShake(e, false); }
void quakeyCommand(Engine& e) { dampedShake(e, true); }

void addCapped(DibPicture& p, int add) {
  uint8_t level[256];
  for (int v = 0; v < 256; ++v) level[v] = static_cast<uint8_t>(std::min(255, v + add));
  for (uint8_t& b : p.bits) b = level[b];
}

// flushout and yugami: the centre of the screen zooms in while the picture turns white, each
// frame a quarter over the last, then everything is white.
void flushoutCommand(Engine& e) {
  const int duration = readNumber(e);
  const int w = e.screenWidth, h = e.screenHeight;
  ScreenSurfaces& s = e.surfaces;
  Surface& work = s.workSurface;
  // Every frame stretches over the whole of workSurface, so it need not start as the window.
  work.transparency = Transparency::Copy;
  work.alpha = 64;
  const PixelTarget target = pixelsOf(work);
  BlockingFrames frames(e, duration / 27);
  for (int k = 4; k <= 31; ++k) {
    frames.start();
    const int left = w / 2 - (3 * w / 2) / k, top = h / 2 - (3 * h / 2) / k;
    platform::stretchBlock(target, screenView(e), {left, top, left + 3 * w / k, top + 3 * h / k}, {0, 0, w, h});
    addCapped(work.picture, 8 * k);
    work.drawOnto(s.sceneSurface, std::nullopt, 0, 0, {w, h});
    e.platform.window().present(s.sceneSurface.view(), {0, 0, w, h});
    frames.finish();
  }
  for (Surface* white : {&s.screenSurface, &s.sceneSurface, &s.bgSurface}) white->fillRect(0, 0, w, h, 0xFFFFFF);
  presentScreen(e);
}

// What the window shows becomes the screen picture.
void ofscpyCommand(Engine& e) {
  const platform::PixelView window = e.platform.window().windowPicture();
  Surface& screen = e.surfaces.screenSurface;
  if (!window.bits || screen.empty()) return;
  const int w = std::min(window.width, screen.picture.width), h = std::min(window.height, screen.picture.height);
  for (int y = 0; y < h; ++y) std::memcpy(screen.picture.row(y), window.row(y), static_cast<size_t>(w) * 3);
  screen.name.clear();
}

// A block of the button picture stretched onto the window; the screen picture stays.
void bltCommand(Engine& e) {
  int v[6];
  for (int i = 0; i < 6; ++i) {
    if (i > 0) expectComma(e);
    v[i] = readNumber(e);
  }
  int sw = v[2], sh = v[3];
  if (optionalComma(e)) {
    sw = readNumber(e);
    expectComma(e);
    sh = readNumber(e);
  }
  const Surface& button = e.surfaces.buttonSurface;
  if (button.empty()) return;
  platform::PixelView source = button.view();
  Surface converted;  // paletted pictures in 24 bits
  if (!source.bits) {
    converted.createPicture(button.picture.width, button.picture.height);
    converted.copyFrom(0, 0, button.picture.width, button.picture.height, button, 0, 0);
    source = converted.view();
  }
  auto right = [](int a, int b) { return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX)); };
  e.platform.window().presentStretched(source, {v[4], v[5], right(v[4], sw), right(v[5], sh)},
                              {v[0], v[1], right(v[0], v[2]), right(v[1], v[3])});
}

void mousecursorCommand(Engine& e) {
  if (isWordStart(peekArgument(e))) {
    if (readWord(e) != "off") reportError(e, "エラー", "mousecursorのパラメータは、offかファイル名です。");
    e.platform.window().setCursor({});
    return;
  }
  const std::string name = readString(e);
  std::optional<ResourceFile> file;
  if (auto path = gameFileToRead(e, name)) {
    file.emplace(*path, false);
  } else if (auto extracted = resolveResource(e, name)) {
    file.emplace(*extracted, true);  // deleted once read
  }
  if (!file) reportError(e, "エラー", "カーソルファイルが見つかりません。");
  const std::optional<std::string> bytes = platform::readFileWhole(file->path(), kMaxCursorFileBytes);
  std::optional<platform::CursorImage> cursor;
  if (bytes) cursor = readCursorFile({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
  if (!cursor) reportError(e, "エラー", "カーソルファイル%sを読み込めません。", name);
  e.platform.window().setCursor(*cursor);
}

const CommandEntry kCommands[] = {
    {"quake", quakeCommand, false, "--"},
    {"quakex", quakexCommand, false, "--"},
    {"quakey", quakeyCommand, false, "--"},
    {"flushout", flushoutCommand, false, "-"},
    {"yugami", flushoutCommand, false, "-"},
    {"ofscpy", ofscpyCommand, false, ""},
    {"blt", bltCommand, false, "-*"},
    {"mousecursor", mousecursorCommand, false, "f"},
};

}  // namespace

std::span<const CommandEntry> screenDrawCommands() { return kCommands; }

}  // namespace tesmark
