#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

namespace tesmark::platform {
namespace {

namespace fs = std::filesystem;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool syncFolder(const fs::path& folder) {
  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.fd >= 0 && ::fsync(dir.fd) == 0;
}

// NAME.XXXXXX.tesmark-tmp: the six characters are what mkstemps fills in.
bool isWriteTemporaryName(const std::string& name) {
  const std::string_view suffix = kWriteTemporarySuffix;
  if (name.size() < suffix.size() + 8 || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  return name[name.size() - suffix.size() - 7] == '.';
}

}  // namespace

std::optional<std::string> readFileWhole(const fs::path& path, size_t limit, ReadFailure* why,
                                         ReadSource source) {
  auto fail = [why](ReadFailure reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const bool streams = source == ReadSource::FileOrStream;
  // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (streams ? 0 : O_NONBLOCK)));
  if (file.fd < 0) return fail(errno == ENXIO ? ReadFailure::NotRegular : ReadFailure::Missing);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return fail(ReadFailure::Failed);
  const bool regular = S_ISREG(st.st_mode);
  if (!regular && !(streams && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)))) {
    return fail(ReadFailure::NotRegular);
  }
  if (regular && (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit)) return fail(ReadFailure::TooLarge);
  std::string bytes;
  bytes.resize(regular ? static_cast<size_t>(st.st_size) : 0);
  size_t got = 0;
  // The file may grow while it is read: one byte past the bound tells.
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > limit) return fail(ReadFailure::TooLarge);
      bytes.resize(std::min(limit + 1, std::max<size_t>(bytes.size() * 2, 4096)));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ReadFailure::Failed);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > limit) return fail(ReadFailure::TooLarge);
  bytes.resize(got);
  return bytes;
}

bool isRegularFile(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// A new temporary file beside `path`, readable as any file the engine makes; -1 on failure.
int createTemporaryBeside(const fs::path& path, std::vector<char>& name) {
  const std::string pattern = path.string() + ".XXXXXX" + std::string(kWriteTemporarySuffix);
  name.assign(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), static_cast<int>(kWriteTemporarySuffix.size()));
  if (fd < 0) return -1;
  // mkstemps makes it 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return fd;
}

// Syncs the written temporary file, renames it over `path` and syncs the folder; removes the
// temporary file when any step fails.
bool commitTemporary(int fd, const std::vector<char>& name, const fs::path& path, bool written) {
  bool ok = written && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(name.data(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(name.data());
    return false;
  }
  // The rename itself only lasts once the folder is on disk.
  syncFolder(path.parent_path());
  return true;
}

}  // namespace

bool writeFileWhole(const fs::path& path, std::string_view bytes) {
  std::vector<char> temp;
  const int fd = createTemporaryBeside(path, temp);
  if (fd < 0) return false;
  return commitTemporary(fd, temp, path, writeAll(fd, bytes.data(), bytes.size()));
}

bool writeFileWhole(const fs::path& path, const std::function<void(std::ostream&)>& write) {
  std::vector<char> temp;
  const int fd = createTemporaryBeside(path, temp);
  if (fd < 0) return false;
  bool written;
  {
    // The stream writes through its own descriptor; `fd` stays open for the sync.
    std::ofstream out(temp.data(), std::ios::binary | std::ios::trunc);
    if (out) write(out);
    out.flush();
    written = static_cast<bool>(out);
  }
  return commitTemporary(fd, temp, path, written);
}

bool writeFileWhole(const fs::path& path, std::span<const uint8_t> bytes) {
  return writeFileWhole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int removeStaleWriteTemporaries(const fs::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!isWriteTemporaryName(it->path().filename().string())) continue;
    if (!it->is_regular_file(ec)) continue;
    if (fs::remove(it->path(), ec)) ++removed;
  }
  return removed;
}

}  // namespace tesmark::platform
