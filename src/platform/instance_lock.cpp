#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tesmark::platform {

std::filesystem::path InstanceLock::lockFile(const std::filesystem::path& gameDir) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(gameDir, ec);
  if (ec) folder = std::filesystem::absolute(gameDir, ec);
  uint64_t hash = 14695981039346656037ull;  // FNV-1a of the folder's path
  for (unsigned char c : folder.string()) hash = (hash ^ c) * 1099511628211ull;
  // Not $TMPDIR: that folder belongs to the process's extracted resources, emptied at exit.
  std::filesystem::path base = "/tmp";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && std::filesystem::is_directory(runtime, ec)) base = runtime;
  char name[64];
  std::snprintf(name, sizeof name, "tesmark-%u-%016llx.lock", static_cast<unsigned>(getuid()),
                static_cast<unsigned long long>(hash));
  return base / name;
}

bool InstanceLock::acquire(const std::filesystem::path& gameDir) {
  release();
  // Close-on-exec: a program the game starts must not keep the game's lock.
  const int fd = open(lockFile(gameDir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

}  // namespace tesmark::platform
