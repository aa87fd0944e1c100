#include "platform/bmp_file.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace tesmark::platform {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

bool writeBmp24(const std::string& path, const PixelView& picture) {
  const int stride = (picture.width * 3 + 3) & ~3;
  const uint32_t imageSize = static_cast<uint32_t>(stride) * picture.height;
  std::vector<uint8_t> out;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + imageSize);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, picture.width);
  put32(out, picture.height);  // positive: bottom-up rows
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, imageSize);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  std::vector<uint8_t> blank(stride, 0);
  for (int stored = 0; stored < picture.height; ++stored) {
    const uint8_t* row = picture.bits ? picture.bits + static_cast<size_t>(stored) * picture.stride
                                      : blank.data();
    out.insert(out.end(), row, row + picture.width * 3);
    out.insert(out.end(), stride - picture.width * 3, 0);
  }

  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace tesmark::platform
