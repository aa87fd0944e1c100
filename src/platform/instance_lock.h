// One running copy per game folder: an advisory lock on a file named after the folder, in the
// user's runtime folder. The system drops the lock when the process ends, however it ends.
#pragma once

#include <filesystem>

namespace tesmark::platform {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock of `gameDir`; false only when another process holds it. A lock file that
  // cannot be made (no runtime folder, no rights) does not stop the game.
  bool acquire(const std::filesystem::path& gameDir);
  void release();

  // The lock file of `gameDir`.
  static std::filesystem::path lockFile(const std::filesystem::path& gameDir);

 private:
  int fd_ = -1;
};

}  // namespace tesmark::platform
