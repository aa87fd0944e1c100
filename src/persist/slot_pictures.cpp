#include "persist/slot_pictures.h"

#include <algorithm>
#include <filesystem>

#include "engine/engine.h"
#include "engine/limits.h"
#include "persist/game_data.h"
#include "persist/save_state.h"
#include "persist/saves.h"
#include "platform/file_write.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

// The picture kept for the right-click subroutine is dropped once the stack has fallen back to
// the depth it was entered at: the subroutine has returned.
void dropWhenSubroutineReturned(Engine& e) {
  const SaveState& s = *e.saveState;
  if (s.screenKeptAtDepth >= 0 && e.stack.depth <= s.screenKeptAtDepth) dropScreenBeforeMenu(e);
}

// The picture in effect for a save now: the one kept from before the menu while its screen or
// subroutine is still open, otherwise what the window shows.
DibPicture pictureForSave(Engine& e) {
  SaveState& s = *e.saveState;
  dropWhenSubroutineReturned(e);
  if (!s.screenBeforeMenu.empty()) return s.screenBeforeMenu;
  const platform::PixelView shown = e.platform.window().windowPicture();
  int width = 0, height = 0;
  slotPictureSize(shown.width, shown.height, width, height);
  return shrinkPicture(shown, width, height);
}

// The file the engine writes for a picture of this size, up to the pixels.
std::vector<uint8_t> headerFor(int width, int height) {
  DibPicture blank;
  blank.createDib(width, height, 24);
  std::vector<uint8_t> bytes = encodeBmpFile(blank);
  bytes.resize(std::min(bytes.size(), kBmpHeadersSize));
  return bytes;
}

}  // namespace

std::string slotPictureFileName(int slot) { return "save" + std::to_string(slot) + "_thumb.bmp"; }

void slotPictureSize(int width, int height, int& pictureWidth, int& pictureHeight) {
  pictureWidth = pictureHeight = 0;
  if (width <= 0 || height <= 0) return;
  const int64_t w = width, h = height;
  if (w * kSlotPictureHeight >= h * kSlotPictureWidth) {  // as wide as the box, or wider
    pictureWidth = static_cast<int>(std::min<int64_t>(w, kSlotPictureWidth));
    pictureHeight = static_cast<int>(std::max<int64_t>(1, (h * pictureWidth + w / 2) / w));
  } else {
    pictureHeight = static_cast<int>(std::min<int64_t>(h, kSlotPictureHeight));
    pictureWidth = static_cast<int>(std::max<int64_t>(1, (w * pictureHeight + h / 2) / h));
  }
}

DibPicture shrinkPicture(const platform::PixelView& from, int width, int height) {
  DibPicture to;
  if (!from.bits || from.width <= 0 || from.height <= 0 || width <= 0 || height <= 0) return to;
  to.createDib(width, height, 24);
  if (to.empty()) return to;
  // Block edges of each target column, in source pixels.
  std::vector<int> left(static_cast<size_t>(width) + 1);
  for (int x = 0; x <= width; ++x) left[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * from.width / width);
  std::vector<uint32_t> sums(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    const int top = static_cast<int>(int64_t{y} * from.height / height);
    const int bottom = std::max(top + 1, static_cast<int>(int64_t{y + 1} * from.height / height));
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = top; sy < bottom; ++sy) {
      const uint8_t* row = from.row(sy);
      for (int x = 0; x < width; ++x) {
        const int end = std::max(left[static_cast<size_t>(x) + 1], left[static_cast<size_t>(x)] + 1);
        for (int sx = left[static_cast<size_t>(x)]; sx < end; ++sx) {
          for (int c = 0; c < 3; ++c) sums[static_cast<size_t>(x) * 3 + c] += row[sx * 3 + c];
        }
      }
    }
    uint8_t* out = to.row(y);
    for (int x = 0; x < width; ++x) {
      const int columns = std::max(left[static_cast<size_t>(x) + 1] - left[static_cast<size_t>(x)], 1);
      const uint32_t count = static_cast<uint32_t>(columns * (bottom - top));
      for (int c = 0; c < 3; ++c) {
        out[x * 3 + c] = static_cast<uint8_t>((sums[static_cast<size_t>(x) * 3 + c] + count / 2) / count);
      }
    }
  }
  return to;
}

bool keepScreenBeforeMenu(Engine& e, int subroutineDepth) {
  SaveState& s = *e.saveState;
  dropWhenSubroutineReturned(e);
  if (!s.screenBeforeMenu.empty()) return false;
  try {
    s.screenBeforeMenu = pictureForSave(e);
  } catch (const LimitExceeded&) {
    return false;  // no room for the picture: the saves picture the window as it is then
  }
  s.screenKeptAtDepth = subroutineDepth;
  return true;
}

void dropScreenBeforeMenu(Engine& e) {
  SaveState& s = *e.saveState;
  s.screenBeforeMenu.freeDib();
  s.screenKeptAtDepth = -1;
}

void removeSlotPicture(Engine& e, int slot) { removeGameData(e, slotPictureFileName(slot)); }

void writeSlotPicture(Engine& e, int slot) {
  std::vector<uint8_t> bytes;
  try {
    bytes = encodeBmpFile(pictureForSave(e));
  } catch (const LimitExceeded&) {
    return;
  }
  if (!bytes.empty()) writeGameData(e, slotPictureFileName(slot), bytes, false);
}

DibPicture readSlotPicture(Engine& e, int slot) {
  DibPicture picture;
  const std::optional<fs::path> save = gameDataToRead(e, slotFileName(slot));
  const std::optional<fs::path> path = gameDataToRead(e, slotPictureFileName(slot));
  if (!save || !path || path->parent_path() != save->parent_path()) return picture;
  int width = 0, height = 0;
  slotPictureSize(e.screenWidth, e.screenHeight, width, height);
  if (width == 0) return picture;
  // Only the file the engine writes for this screen: its very header and every pixel, so a
  // foreign, damaged or cut file is no picture (and its header cannot ask for a large one).
  const std::vector<uint8_t> header = headerFor(width, height);
  const size_t size = kBmpHeadersSize + bmpStride(width, 24) * static_cast<size_t>(height);
  const std::optional<std::string> bytes = platform::readFileWhole(*path, size);
  if (!bytes || bytes->size() != size || header.size() != kBmpHeadersSize ||
      !std::equal(header.begin(), header.end(), reinterpret_cast<const uint8_t*>(bytes->data()))) {
    return picture;
  }
  try {
    if (readBmpMemory(picture, std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size())) !=
        BmpStatus::Ok) {
      picture.freeDib();
    }
  } catch (const LimitExceeded&) {
    picture.freeDib();
  }
  return picture;
}

}  // namespace tesmark
