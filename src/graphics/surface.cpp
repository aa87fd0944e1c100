/*
 * Creates, loads, copies, fills and composites the pictures that the screen is built from. The
 * drawing methods write to 24-bit pictures and return without a report when a format does not suit
 * them or nothing is left after clipping. drawOnto clips one cell, settles its transparency and
 * passes the rows to the blend functions, while opaqueAt answers for a single pixel of the cell.
 * createScreenSurfaces has to run before anything is drawn to the shared pictures, and
 * resetScreenSurfaces empties them again.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/blend.h"

namespace tesmark {
namespace {

// Products are rounded down, and 255 leaves the other factor as it is: 200 by 128 gives 25600 /
// 255 = 100.
constexpr MulTable buildMulTable() {
  MulTable t{};
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) t[a][b] = static_cast<uint8_t>(a * b / 255);
  }
  return t;
}

// Pixels of one stored row of any depth, as BGR bytes: n pixels from column x.
void rowToBgr(const DibPicture& p, int y, int x, int n, uint8_t* out) {
  const uint8_t* row = p.row(y);
  switch (p.bitCount()) {
    case 24:
      std::memcpy(out, row + static_cast<size_t>(x) * 3, static_cast<size_t>(n) * 3);
      return;
    case 32:
      for (int i = 0; i < n; ++i) std::memcpy(out + 3 * i, row + 4 * static_cast<size_t>(x + i), 3);
      return;
    case 16:
      for (int i = 0; i < n; ++i) {
        const uint8_t* q = row + 2 * static_cast<size_t>(x + i);
        const unsigned v = q[0] | q[1] << 8;
        const unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
        // The top three bits are repeated below to fill eight bits: 31 becomes 255 and 16 becomes
        // 132.
        out[3 * i] = static_cast<uint8_t>(b << 3 | b >> 2);
        out[3 * i + 1] = static_cast<uint8_t>(g << 3 | g >> 2);
        out[3 * i + 2] = static_cast<uint8_t>(r << 3 | r >> 2);
      }
      return;
    case 8:
      blend::expandIndices(out, row + x, n, p.colors.data());
      return;
    default: {  // 1 and 4 bits: the leftmost pixel in the high bits of each byte
      const int bits = p.bitCount();
      const int perByte = 8 / bits;
      const unsigned valueMask = (1u << bits) - 1;
      for (int i = 0; i < n; ++i) {
        // With 4 bits a pixel, column 3 lies in byte 1 with shift 0, the low half.
        const int c = x + i;
        const unsigned shift = (perByte - 1 - c % perByte) * bits;
        std::memcpy(out + 3 * i, p.color((row[c / perByte] >> shift) & valueMask), 3);
      }
    }
  }
}

// Pixels per chunk of the composition scratch rows (on the stack).
constexpr int kChunk = 512;

}  // namespace

constinit const MulTable mulTable = buildMulTable();

void Surface::createPicture(int width, int height, int bitsPerPixel) {
  releasePicture();
  dc = true;
  picture.createDib(width, height, bitsPerPixel);
}

void Surface::releasePicture() {
  // dc is set while a picture is held, which makes a second release do nothing. Cell, alpha and
  // transparency outlive the release.
  if (!dc) return;
  dc = false;
  picture.freeDib();
  name.clear();
}

void Surface::resetSurface() {
  releasePicture();
  // A default surface replaces everything but the transparent key, which outlives the reset.
  Surface fresh;
  fresh.keyRed = keyRed;
  fresh.keyGreen = keyGreen;
  fresh.keyBlue = keyBlue;
  fresh.keyIndex = keyIndex;
  *this = std::move(fresh);
}

BmpStatus Surface::loadBmpFile(const std::string& path) {
  // Set before the read, so that releasePicture frees the picture even after a read that failed.
  dc = true;
  return readBmpFile(picture, path);
}

BmpStatus Surface::loadBmpMemory(std::span<const uint8_t> bytes) {
  dc = true;
  return readBmpMemory(picture, bytes);
}

void Surface::copyFrom(int x, int y, int w, int h, const Surface& source, int sx, int sy) {
  const DibPicture& src = source.picture;
  if (picture.empty() || src.empty() || picture.bitCount() != 24) return;
  int64_t dx = x, dy = y, fx = sx, fy = sy, cw = w, ch = h;
  // Cut the block to the destination, then to the source, moving both corners together.
  if (dx < 0) { fx -= dx; cw += dx; dx = 0; }
  // A block at y = -10 with h = 50 keeps its lower 40 rows: fy moves down by 10 and dy becomes 0.
  if (dy < 0) { fy -= dy; ch += dy; dy = 0; }
  // A source corner left of the picture moves the destination instead: sx = -40 lands the block 40
  // pixels further right.
  if (fx < 0) { dx -= fx; cw += fx; fx = 0; }
  if (fy < 0) { dy -= fy; ch += fy; fy = 0; }
  cw = std::min({cw, picture.width - dx, src.width - fx});
  ch = std::min({ch, picture.height - dy, src.height - fy});
  if (cw <= 0 || ch <= 0) return;

  const size_t rowBytes = static_cast<size_t>(cw) * 3;
  // Within one picture the two blocks may overlap, so the rows go through a copy first. The source
  // is 24-bit here, having passed the test above.
  if (&source == this) {
    std::vector<uint8_t> block(rowBytes * ch);
    for (int j = 0; j < ch; ++j) {
      std::memcpy(block.data() + j * rowBytes, src.row(fy + j) + fx * 3, rowBytes);
    }
    for (int j = 0; j < ch; ++j) {
      std::memcpy(picture.row(dy + j) + dx * 3, block.data() + j * rowBytes, rowBytes);
    }
    return;
  }
  for (int j = 0; j < ch; ++j) {
    rowToBgr(src, static_cast<int>(fy + j), static_cast<int>(fx), static_cast<int>(cw),
             picture.row(dy + j) + dx * 3);
  }
}

// colour holds red in the low byte, unlike the 0xRRGGBB of the script; right and bottom are
// exclusive. The name is cleared even if nothing is painted.
void Surface::fillRect(int left, int top, int right, int bottom, uint32_t colour) {
  name.clear();
  if (picture.empty() || picture.bitCount() != 24) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, picture.width);
  bottom = std::min(bottom, picture.height);
  if (right <= left || bottom <= top) return;
  const uint8_t bgr[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour)};
  uint8_t* first = picture.row(top) + left * 3;
  for (int i = 0; i < right - left; ++i) std::memcpy(first + 3 * i, bgr, 3);
  const size_t rowBytes = static_cast<size_t>(right - left) * 3;
  for (int y = top + 1; y < bottom; ++y) std::memcpy(picture.row(y) + left * 3, first, rowBytes);
}

int Surface::cellWidth() const {
  if (cellCount < 1) return 0;
  const int full = picture.width / cellCount;
  // An Alpha cell holds the image on the left and its mask on the right: a picture 400 wide with 2
  // cells shows 100 pixels a cell.
  return transparency == Transparency::Alpha ? full / 2 : full;
}

// Draws the current cell at (x, y), cut to clip, screen and destination. A format, cell or mode
// that cannot be drawn leaves the destination unchanged.
void Surface::drawOnto(Surface& destination, const std::optional<InclusiveRect>& clip, int x,
                       int y, ScreenSize screen) const {
  const DibPicture& src = picture;
  DibPicture& dst = destination.picture;
  if (&destination == this || src.empty() || dst.empty() || dst.bitCount() != 24) return;
  bool paletted;
  if (src.colorCount == 0 && src.bitCount() == 24) {
    paletted = false;
  } else if (src.colorCount == 256 && src.bitCount() == 8) {
    paletted = true;
  } else {
    return;
  }
  if (paletted && transparency == Transparency::Alpha) return;

  // The clip rectangle, cut to the screen and (so nothing lands outside it) the destination.
  int64_t left = 0, top = 0, right = dst.width - 1, bottom = dst.height - 1;
  if (clip) {
    left = std::max(clip->left, 0);
    top = std::max(clip->top, 0);
    right = std::min<int64_t>(clip->right, right);
    bottom = std::min<int64_t>(clip->bottom, bottom);
  }
  right = std::min<int64_t>(right, screen.width - 1);
  bottom = std::min<int64_t>(bottom, screen.height - 1);

  if (cellCount < 1 || cell < 0 || cell >= cellCount) return;
  const int visible = cellWidth();
  int64_t w = visible, h = src.height;
  // Cells start at multiples of the full cell width, mask included, while w is the visible part:
  // 400 pixels, 2 cells and Alpha give sx = 200 and w = 100 for cell 1.
  int64_t sx = static_cast<int64_t>(cell) * (src.width / cellCount), sy = 0;
  int64_t dx = x, dy = y;
  // What is cut off on the left or top moves the source corner as well. The right and bottom edges
  // are inclusive, so x = 600 with right = 639 leaves 40 pixels.
  if (dx < left) { sx += left - dx; w -= left - dx; dx = left; }
  if (dy < top) { sy = top - dy; h -= top - dy; dy = top; }
  if (dx + w - 1 > right) w = right - dx + 1;
  if (dy + h - 1 > bottom) h = bottom - dy + 1;
  if (w <= 0 || h <= 0) return;

  const bool blended = alpha != kNoAlpha;
  const uint8_t a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
  const int bpp = paletted ? 1 : 3;

  // The transparent key: a colour (24-bit) or an index (8-bit); -1 parts match nothing.
  bool keyed = true;
  int key[3] = {-1, -1, -1};  // blue, green, red; or the index in key[0]
  switch (transparency) {
    case Transparency::LeftUp:
    case Transparency::RightUp: {
      const uint8_t* topRow = src.row(0);
      // The key is a corner of the whole picture, not of the cell, so all cells share it.
      const size_t column = transparency == Transparency::LeftUp ? 0 : src.width - 1;
      for (int c = 0; c < bpp; ++c) key[c] = topRow[column * bpp + c];
      break;
    }
    case Transparency::Keyed:
      if (paletted) {
        key[0] = keyIndex;
      } else {
        key[0] = keyBlue;
        key[1] = keyGreen;
        key[2] = keyRed;
      }
      break;
    case Transparency::Copy:
    case Transparency::Alpha:
      keyed = false;
      break;
    default:
      return;
  }

  if (!paletted) {
    // 24-bit pixels: one pass a row, straight into the destination.
    for (int64_t j = 0; j < h; ++j) {
      const uint8_t* s = src.row(static_cast<int>(sy + j)) + sx * 3;
      uint8_t* d = dst.row(static_cast<int>(dy + j)) + dx * 3;
      const size_t n = static_cast<size_t>(w);
      if (transparency == Transparency::Alpha) {
        // The mask pixel lies `visible` pixels to the right of its image pixel; -1 says that no
        // constant alpha applies on top.
        blend::maskBlend24(d, s, s + static_cast<size_t>(visible) * 3, n, blended ? a : -1);
      } else if (keyed && blended) {
        blend::keyBlend24(d, s, n, key[0], key[1], key[2], a);
      } else if (keyed) {
        blend::keyCopy24(d, s, n, key[0], key[1], key[2]);
      } else if (blended) {
        blend::blendConst(d, s, n * 3, a);
      } else {
        std::memcpy(d, s, n * 3);
      }
    }
    return;
  }

  uint8_t colours[kChunk * 3];
  uint8_t opacity[kChunk * 3];
  for (int64_t j = 0; j < h; ++j) {
    const uint8_t* srow = src.row(static_cast<int>(sy + j)) + sx;
    uint8_t* drow = dst.row(static_cast<int>(dy + j)) + dx * 3;
    // Chunks of kChunk pixels let the fixed scratch rows serve a picture of any width.
    for (int64_t i0 = 0; i0 < w; i0 += kChunk) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(kChunk, w - i0));
      const uint8_t* s = srow + i0;
      uint8_t* d = drow + i0 * 3;
      if (!blended) {
        // Opaque pixels of an 8-bit picture go straight from the colour table.
        if (keyed) {
          blend::expandIndicesExcept(d, s, n, src.colors.data(), key[0]);
        } else {
          blend::expandIndices(d, s, n, src.colors.data());
        }
        continue;
      }
      // Blending needs real colours, so the indices are expanded first; keyMask8 then gives each
      // colour byte its own opacity from the index and a.
      blend::expandIndices(colours, s, n, src.colors.data());
      if (keyed) {
        blend::keyMask8(opacity, s, n, key[0], a);
        blend::blendVar(d, colours, opacity, n * 3);
      } else {
        blend::blendConst(d, colours, n * 3, a);
      }
    }
  }
}

// x and y count from the corner of the current cell. The constant alpha plays no part: a sprite
// faded to 0 still answers true where its picture is opaque.
bool Surface::opaqueAt(int x, int y) const {
  const DibPicture& p = picture;
  if (p.empty() || cellCount < 1 || cell < 0 || cell >= cellCount) return false;
  const bool paletted = p.bitCount() == 8 && p.colorCount == 256;
  if (!paletted && !(p.bitCount() == 24 && p.colorCount == 0)) return false;
  const int visible = cellWidth();
  if (x < 0 || y < 0 || x >= visible || y >= p.height) return false;
  const int bpp = paletted ? 1 : 3;
  const int64_t column = static_cast<int64_t>(cell) * (p.width / cellCount) + x;
  const uint8_t* px = p.row(y) + column * bpp;
  auto sameAs = [&](const uint8_t* key) { return std::memcmp(px, key, static_cast<size_t>(bpp)) == 0; };
  switch (transparency) {
    case Transparency::Copy:
      return true;
    case Transparency::Alpha:
      // The mask sits beside the image in the cell; its first channel is the transparency.
      return !paletted && px[static_cast<size_t>(visible) * 3] <= 0xF0;
    case Transparency::LeftUp:
      return !sameAs(p.row(0));
    case Transparency::RightUp:
      return !sameAs(p.row(0) + static_cast<size_t>(p.width - 1) * bpp);
    case Transparency::Keyed: {
      // Compared as int, so a keyIndex of -1 matches no index and the whole picture is opaque.
      if (paletted) return px[0] != keyIndex;
      const uint8_t key[3] = {static_cast<uint8_t>(keyBlue), static_cast<uint8_t>(keyGreen),
                              static_cast<uint8_t>(keyRed)};
      return !sameAs(key);
    }
  }
  // Reached for a mode without a case; false agrees with drawOnto, which draws nothing then.
  return false;
}

platform::PixelView Surface::view() const {
  // An empty view for other depths tells the caller to convert first, as bltCommand does. The view
  // points into this picture's bits and is good only until the picture is released or created
  // again.
  if (picture.empty() || picture.bitCount() != 24) return {};
  return {picture.bits.data(), picture.width, picture.height, picture.stride};
}

void createScreenSurfaces(ScreenSurfaces& surfaces, int width, int height) {
  surfaces.size = {width, height};
  for (Surface* s : {&surfaces.screenSurface, &surfaces.sceneSurface, &surfaces.bgSurface,
                     &surfaces.workSurface, &surfaces.textSurface}) {
    // 24 bits, the depth that fillRect, copyFrom and drawOnto write to.
    s->createPicture(width, height, 24);
  }
  surfaces.glyphSurface.createPicture(128, 128, 24);
}

void resetScreenSurfaces(ScreenSurfaces& surfaces) {
  for (Surface* s : {&surfaces.screenSurface, &surfaces.sceneSurface, &surfaces.bgSurface,
                     &surfaces.workSurface, &surfaces.glyphSurface, &surfaces.textSurface,
                     &surfaces.windowImageSurface, &surfaces.buttonSurface,
                     &surfaces.cursorBackupSurface, &surfaces.textBackupSurface}) {
    s->resetSurface();
  }
  for (Surface& s : surfaces.standSurface) s.resetSurface();
  for (Surface& s : surfaces.spriteSurface) s.resetSurface();
  for (Surface& s : surfaces.cursorSurface) s.resetSurface();
  for (Surface& s : surfaces.lookbackArrowSurface) s.resetSurface();
}

}  // namespace tesmark
