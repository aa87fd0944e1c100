// Picture tools for game makers: alpha pictures from renderings on black and white, cutting a
// picture into pieces, chaining pictures side by side, a statistics report of a picture, and a
// picture file straight into the background.
#include <array>
#include <filesystem>
#include <string>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/bmp.h"
#include "graphics/image_loader.h"
#include "graphics/jpeg.h"
#include "platform/ffmpeg_picture.h"
#include "platform/file_write.h"
#include "platform/platform.h"
#include "resources/game_files.h"

namespace tesmark {
namespace fs = std::filesystem;
namespace {

void writeOrReport(Engine& e, const DibPicture& picture, std::string_view sjisName) {
  const fs::path path = gameFileToWrite(e, sjisName);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (!writeBmpFile(picture, path.string())) {
    reportError(e, "エラー", "ファイル%sに書き込めません。", sjisName);
  }
}

// The picture in 24 bits (paletted and other depths through their colours).
Surface as24(const Surface& s) {
  if (s.picture.bitCount() == 24) return s;
  Surface out;
  out.createPicture(s.picture.width, s.picture.height);
  out.copyFrom(0, 0, s.picture.width, s.picture.height, s, 0, 0);
  return out;
}

// A BMP file of the game folder, in 24 bits; a missing or unreadable file is reported.
Surface readBmp(Engine& e, std::string_view sjisName) {
  Surface s;
  const std::optional<fs::path> path = gameFileToRead(e, sjisName);
  if (!path || s.loadBmpFile(path->string()) != BmpStatus::Ok || s.empty()) {
    reportError(e, "ロードエラー", "ファイル%sを開けません。", sjisName);
  }
  return as24(s);
}

// A picture by image tag, as the scene commands load one, in 24 bits.
Surface loadPicture(Engine& e, std::string_view tag) {
  Surface s;
  loadWithJpegFallback(e, s, tag);
  Surface out = as24(s);
  out.cellCount = s.cellCount;
  out.transparency = s.transparency;
  return out;
}

const uint8_t* pixelAt(const DibPicture& p, int x, int y) { return p.row(y) + static_cast<size_t>(x) * 3; }

// bw2a and bw2a2: the picture on black beside its mask, where the mask is how far the rendering
// on white differs from the one on black; fully transparent edges are trimmed.
void makeAlphaPicture(Engine& e, bool withWhiteFile) {
  const std::string name = readString(e);
  const Surface black = readBmp(e, name + "_b.bmp");
  Surface white;
  if (withWhiteFile) {
    white = readBmp(e, name + "_w.bmp");
  } else {
    white.createPicture(black.picture.width, black.picture.height);
    white.fillRect(0, 0, black.picture.width, black.picture.height, 0xFFFFFF);
  }
  // Pictures of different sizes are read only where both have pixels.
  const int w = std::min(black.picture.width, white.picture.width);
  const int h = std::min(black.picture.height, white.picture.height);
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* b = pixelAt(black.picture, x, y);
      const uint8_t* wh = pixelAt(white.picture, x, y);
      const int difference = (wh[0] + wh[1] + wh[2]) - (b[0] + b[1] + b[2]);
      const bool same = b[0] == wh[0] && b[1] == wh[1] && b[2] == wh[2];
      mask[static_cast<size_t>(y) * w + x] = same ? 0 : static_cast<uint8_t>(difference / 3);
    }
  }
  auto clearColumn = [&](int x) {
    for (int y = 0; y < h; ++y) {
      if (mask[static_cast<size_t>(y) * w + x] != 255) return false;
    }
    return true;
  };
  auto clearRow = [&](int y) {
    for (int x = 0; x < w; ++x) {
      if (mask[static_cast<size_t>(y) * w + x] != 255) return false;
    }
    return true;
  };
  // Columns go in pairs from both edges; at least one column and one row stay.
  int side = 0;
  while (w - 2 * (side + 1) >= 1 && clearColumn(side) && clearColumn(w - 1 - side)) ++side;
  int top = 0;
  while (top + 1 < h && clearRow(top)) ++top;

  const int tw = w - 2 * side, th = h - top;
  Surface out;
  out.createPicture(2 * tw, th);
  out.copyFrom(0, 0, tw, th, black, side, top);
  for (int y = 0; y < th; ++y) {
    uint8_t* row = out.picture.row(y) + static_cast<size_t>(tw) * 3;
    for (int x = 0; x < tw; ++x) {
      const uint8_t m = mask[static_cast<size_t>(y + top) * w + x + side];
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = m;
    }
  }
  writeOrReport(e, out.picture, "out\\" + name + ".bmp");
}

void bw2aCommand(Engine& e) { makeAlphaPicture(e, true); }
void bw2a2Command(Engine& e) { makeAlphaPicture(e, false); }

void bmpcutCommand(Engine& e) {
  const std::string name = readString(e);
  expectComma(e);
  const int nx = readNumber(e);
  expectComma(e);
  const int ny = readNumber(e);
  const Surface picture = loadPicture(e, name);
  if (nx <= 0 || ny <= 0) return;
  const int w = picture.cellWidth() / nx, h = picture.pictureHeight() / ny;
  if (w <= 0 || h <= 0) return;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      Surface piece;
      piece.createPicture(w, h);
      piece.copyFrom(0, 0, w, h, picture, i * w, j * h);
      writeOrReport(e, piece.picture, "_" + name + std::to_string(i) + std::to_string(j) + ".bmp");
    }
  }
}

void chainbmpCommand(Engine& e) {
  const std::string name = readString(e);
  const Surface next = readBmp(e, name);
  if (!gameFileToRead(e, "out.bmp")) {
    writeOrReport(e, next.picture, "out.bmp");
    return;
  }
  const Surface chain = readBmp(e, "out.bmp");
  const int w = chain.picture.width, h = next.picture.height;
  Surface out;
  out.createPicture(w + next.picture.width, h);
  out.copyFrom(0, 0, w, h, chain, 0, 0);
  out.copyFrom(w, 0, next.picture.width, h, next, 0, 0);
  if (out.empty()) reportError(e, "エラー", "ファイル%sに書き込めません。", "out.bmp");
  writeOrReport(e, out.picture, "out.bmp");
}

// How often each difference between neighbouring bytes occurs, plane by plane, over the first
// 640 x 480 pixels of the picture memory.
void grptestCommand(Engine& e) {
  const std::string name = readString(e);
  const Surface picture = loadPicture(e, name);
  const DibPicture& p = picture.picture;
  e.platform.window().present(picture.view(), {0, 0, 640, 480});
  std::array<uint32_t, 511> counts{};
  const int rows = std::min(p.height, 480), columns = std::min(p.width, 640);
  for (int plane = 0; plane < 3; ++plane) {
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = p.bits.data() + static_cast<size_t>(r) * p.stride;  // memory order
      int previous = 0;
      for (int x = 0; x < columns; ++x) {
        const int byte = row[static_cast<size_t>(x) * 3 + plane];
        ++counts[static_cast<size_t>(byte - previous + 255)];
        previous = byte;
      }
    }
  }
  std::string report = "\"" + name + "\" " + platform::utf8ToSjis("解析結果") + "\n";
  for (int d = -255; d <= 255; ++d) {
    if (const uint32_t n = counts[static_cast<size_t>(d + 255)]; n > 0) {
      report += std::to_string(d) + " = " + std::to_string(n) + "\n";
    }
  }
  if (!platform::writeFileWhole(gameFileToWrite(e, "out.txt"), report)) {
    reportError(e, "エラー", "ファイル%sに書き込めません。", "out.txt");
  }
}

// A picture file into the background at (0, 0), shown by the next effect: JPEG and BMP with the
// engine's decoders, GIF and the other formats FFmpeg knows with FFmpeg.
void convgifCommand(Engine& e) {
  const std::string name = readString(e);
  const std::optional<fs::path> path = gameFileToRead(e, name);
  const std::optional<std::string> bytes = path ? platform::readFileWhole(*path, kMaxPictureFileBytes) : std::nullopt;
  Surface s;
  if (bytes) {
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    if (!decodeJpeg(data, s.picture) && s.loadBmpMemory(data) != BmpStatus::Ok) {
      if (auto decoded = platform::decodePictureWithFfmpeg(data, kMaxPictureSide, kMaxPictureBytes)) {
        s.createPicture(decoded->width, decoded->height);
        if (!s.empty()) s.picture.bits = std::move(decoded->bits);
      }
    }
  }
  if (s.empty()) reportError(e, "ロードエラー", "ファイル%sを開けません。", name);
  const Surface picture = as24(s);
  e.surfaces.bgSurface.copyFrom(0, 0, picture.picture.width, picture.picture.height, picture, 0, 0);
  e.surfaces.bgSurface.name.clear();
}

const CommandEntry kCommands[] = {
    {"bw2a", bw2aCommand, false, "-"},
    {"bw2a2", bw2a2Command, false, "-"},
    {"bmpcut", bmpcutCommand, false, "p--"},
    {"chainbmp", chainbmpCommand, false, "f"},
    {"grptest", grptestCommand, false, "p"},
    {"convgif", convgifCommand, false, "f"},
};

}  // namespace

std::span<const CommandEntry> pictureToolCommands() { return kCommands; }

}  // namespace tesmark
