// Surfaces: every picture the engine holds, with its image name, transparency rule and cell
// animation, and the one compositing primitive `drawOnto` that the scene, the effects and the
// message window are built from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/bmp.h"
#include "platform/platform.h"

namespace tesmark {

// How a surface's transparent pixels are chosen when it is composed.
enum class Transparency : int32_t {
  LeftUp = 0,   // pixels equal to the top-left pixel of the picture
  Alpha = 1,    // each cell is image | mask side by side; mask blue 0 opaque, 255 transparent
  Keyed = 2,    // pixels equal to (keyRed, keyGreen, keyBlue), or keyIndex on 8-bit pictures
  Copy = 3,     // opaque
  RightUp = 4,  // pixels equal to the top-right pixel of the whole picture
};

constexpr int32_t kNoAlpha = -1;
constexpr int32_t kCellWaitList = -1;         // take each cell's wait from cellWaits
constexpr int32_t kCellWaitNever = 0xFFFFFF;  // the cells never advance by themselves

// The two screen dimensions: 640 x 480, or 800 x 600 when the script asks for it.
struct ScreenSize {
  int width = 640;
  int height = 480;
};

// A rectangle whose right and bottom edges belong to it (the scene's clip and dirty areas).
struct InclusiveRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// mulTable[a][b] = floor(a * b / 255): the reference of every blend.
using MulTable = std::array<std::array<uint8_t, 256>, 256>;
extern const MulTable mulTable;

struct Surface {
  std::string name;  // the image tag whose picture this holds; empty when none or drawn on
  uint32_t lastAdvance = 0;  // ms of the last cell advance
  int32_t cellStep = 1;      // +1 or -1: direction of the next advance
  int32_t keyRed = 0, keyGreen = 0, keyBlue = 0;  // key colour of Transparency::Keyed
  int32_t keyIndex = 0;                           // key index of Keyed on 8-bit pictures
  bool dc = false;  // a picture has been made or loaded since the last release
  DibPicture picture;
  Transparency transparency = Transparency::Copy;
  int32_t alpha = kNoAlpha;  // overall opacity 0..255 when composed, or kNoAlpha
  int32_t cell = 0;
  int32_t cellCount = 1;  // cells side by side in the picture
  int32_t cellWait = 0;   // ms per cell, kCellWaitList or kCellWaitNever
  std::vector<int32_t> cellWaits;
  int32_t loopMode = 0;  // past the last cell: 0 restart, 1 stay, 2 reverse, 3 no advance

  bool empty() const { return picture.empty(); }

  // Releases what the surface holds, then makes a blank (black) picture of the given size.
  void createPicture(int width, int height, int bitsPerPixel = 24);
  // When a picture was made or loaded: frees it and clears `name`. Other fields stay.
  void releasePicture();
  // releasePicture, then every field except the key fields back to its default.
  void resetSurface();

  // Frees the picture (keeping `name`) and reads the file into it.
  BmpStatus loadBmpFile(const std::string& path);
  // Frees the picture (keeping `name`) and reads a BMP file image from memory into it.
  BmpStatus loadBmpMemory(std::span<const uint8_t> bytes);
  bool saveBmpFile(const std::string& path) const { return writeBmpFile(picture, path); }

  // Copies the w x h block of `source` at (sx, sy) to (x, y), both in top-down picture
  // coordinates, cut to both pictures. A 24-bit destination takes any source depth (paletted
  // ones through their colour table); other destinations are left alone. `source` may be this
  // surface; overlapping blocks copy as if through a scratch copy.
  void copyFrom(int x, int y, int w, int h, const Surface& source, int sx, int sy);
  // Fills left..right-1 x top..bottom-1 (cut to the picture) with `colour`, a colour value with
  // red in the low byte, and clears `name`. Only 24-bit pictures are filled.
  void fillRect(int left, int top, int right, int bottom, uint32_t colour);

  // The visible cell width: width / cellCount, halved in Transparency::Alpha.
  int cellWidth() const;
  int pictureHeight() const { return picture.height; }

  // Composes the current cell onto `destination` (another surface, 24-bit) at (x, y), cut to
  // `clip` (destination coordinates, edges inclusive; none = the whole destination; a negative
  // left or top is raised to 0), to the screen's last column and row, and to the destination.
  // Blends are exactly mulTable's. Sources that are not 24-bit or 8-bit, 8-bit sources in the
  // Alpha mode and cells outside the picture draw nothing. An alpha outside 0..255 (other than
  // kNoAlpha) counts as clamped to that range.
  void drawOnto(Surface& destination, const std::optional<InclusiveRect>& clip, int x, int y,
                ScreenSize screen) const;

  // Whether the pixel (x, y) of the current cell (cell coordinates) is drawn when composed:
  // keyed pictures not in their key colour, masked pictures where the mask is 0xF0 or less,
  // opaque pictures everywhere. False outside the cell and for pictures drawOnto does not draw.
  bool opaqueAt(int x, int y) const;

  // The pixels for platform::Platform::present; empty (null bits) unless 24-bit.
  platform::PixelView view() const;
};

// The surfaces that live for the whole run. createScreenSurfaces makes the six made at start-up
// and leaves the others as they are; the rest are filled by picture loads.
struct ScreenSurfaces {
  ScreenSize size;
  Surface screenSurface;  // what the window shows
  Surface sceneSurface;   // the composed scene
  Surface bgSurface;      // the background picture
  Surface workSurface;    // scratch
  Surface glyphSurface;   // 128 x 128: one character being rendered
  Surface textSurface;    // the message window's text layer, black when made
  std::array<Surface, 3> standSurface;  // left, centre, right
  std::array<Surface, 256> spriteSurface;
  Surface windowImageSurface;
  std::array<Surface, 2> cursorSurface;
  // In the order of `lookbackbutton`: older page highlighted, older normal, newer highlighted,
  // newer normal.
  std::array<Surface, 4> lookbackArrowSurface;
  Surface buttonSurface;
  Surface cursorBackupSurface;
  Surface textBackupSurface;
};

// Makes screen, scene, background, work and text surfaces width x height (black) and the glyph
// surface 128 x 128 (black), all 24-bit, and records the size.
void createScreenSurfaces(ScreenSurfaces& surfaces, int width, int height);
// Resets every surface (frees every picture), as at exit.
void resetScreenSurfaces(ScreenSurfaces& surfaces);

}  // namespace tesmark
