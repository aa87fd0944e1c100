// A fresh folder for one test's files, removed afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark::scratch {

// Gives a test its own folder: the constructor picks a random name below the system's temporary
// folder, write and read take paths relative to it, and the destructor deletes the whole tree.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("tesmark-test-" + std::to_string(random()));
      // create_directory returns false when the folder already exists, so a name in use leads to
      // another draw; other failures throw.
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would delete the folder while the other object still used it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file below the folder, creating its parent folders.
  std::filesystem::path write(const std::filesystem::path& relative,
                              std::span<const uint8_t> bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view text) const {
    return write(relative, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  // A file that cannot be opened gives an empty vector. An absolute path is read as it stands,
  // because / then drops path_.
  std::vector<uint8_t> read(const std::filesystem::path& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace tesmark::scratch
