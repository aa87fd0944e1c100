#include "platform/file_write.h"

#include <fstream>

namespace tesmark::platform {

bool writeFileWhole(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    write(out);
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

bool writeFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  return writeFileWhole(path, [&](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  });
}

bool writeFileWhole(const std::filesystem::path& path, std::string_view bytes) {
  return writeFileWhole(path, [&](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

}  // namespace tesmark::platform
