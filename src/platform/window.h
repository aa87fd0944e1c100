// The window: the picture it shows, its caption and full screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesmark::platform {

// A read-only view of a 24-bit picture in the engine's layout: BGR, rows padded to 4 bytes,
// stored bottom-up (row 0 in memory is the bottom row of the picture).
struct PixelView {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per stored row
  const uint8_t* row(int y) const { return bits + static_cast<size_t>(height - 1 - y) * stride; }
};

// A writable picture in the same layout.
struct PixelTarget {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  uint8_t* row(int y) const { return bits + static_cast<size_t>(height - 1 - y) * stride; }
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left || bottom <= top; }
};

// A mouse cursor: colour pictures with their hot spots, and the steps an animated cursor
// shows them in, repeating. No steps: the standard arrow.
struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint8_t> bgra;  // width * height pixels, top row first: blue, green, red, alpha
};
struct CursorImage {
  struct Step {
    size_t picture = 0;  // index into pictures
    uint32_t ms = 0;     // how long it shows
  };
  std::vector<CursorPicture> pictures;
  std::vector<Step> steps;
  bool empty() const { return steps.empty(); }
};

class Window {
 public:
  virtual ~Window() = default;

  // Creates (hidden) or resizes the window so that its picture is width x height, black.
  // Headless: resizes the picture it keeps in place of a window.
  virtual void setScreenSize(int width, int height) = 0;
  // Shows the window. Headless: only remembered.
  virtual void showWindow() = 0;
  // Copies `area` of `screen` (clipped to both pictures) into the window picture and shows it.
  // Headless: into its own picture, which shots and --screenshot write.
  virtual void present(const PixelView& screen, const Rect& area) = 0;
  // Shows the whole of `screen` moved by (dx, dy); the strips the move uncovers are black.
  virtual void presentShifted(const PixelView& screen, int dx, int dy) = 0;
  // Stretches the block `from` of `source` onto the block `to` of the window picture (nearest
  // pixel) and shows it; the rest of the window stays as it was.
  virtual void presentStretched(const PixelView& source, const Rect& from, const Rect& to) = 0;
  // Lets `draw` write the whole window picture in place (a video's frame scaled into it, with no
  // picture of its own between) and shows it.
  virtual void presentDrawn(const std::function<void(const PixelTarget&)>& draw) = 0;
  // What the window shows now, in the screen picture's layout (black before the first present).
  // Valid until the next call that changes the window.
  virtual PixelView windowPicture() const = 0;
  // The pointer's picture over the window from now on; an empty image is the standard arrow.
  // An animated cursor steps through its pictures by itself. Headless: only remembered.
  virtual void setCursor(const CursorImage& cursor) = 0;
  // Sets the window's title bar text. Headless: only remembered.
  virtual void setCaption(const std::string& utf8) = 0;
  // Switches full screen on or off (the picture scaled to fit). Headless: only remembered.
  virtual void setFullScreen(bool on) = 0;
  // Whether the window is in full screen now.
  virtual bool fullScreen() const = 0;
  // Writes what the window shows now as a 24-bit BMP file (black before the first present);
  // false when the file cannot be written.
  virtual bool saveWindowPicture(const std::string& path) = 0;
};

}  // namespace tesmark::platform
