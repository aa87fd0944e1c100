// Opening a resource by name: a file of that name in the game folder wins; otherwise the name
// is looked up in the TMA archives (with `tma`) and then in the archives of the `arc` settings,
// and the entry is extracted into a file in the engine's temporary folder, which the user
// deletes when done. The temporary folder is private to the process (made with mkdtemp below
// $TMPDIR, mode 0700) and removed at exit; an extracted file is named by the last part of the
// resource name only, so nothing extracted lands outside it.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/archive.h"
#include "resources/plugins.h"

namespace tesmark {

struct Engine;

inline constexpr size_t kMaxResourceName = 255;

// The temporary folder: made on first use, removed with everything in it when the owner ends.
class TemporaryFolder {
 public:
  TemporaryFolder() = default;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() { remove(); }

  // The folder, made now if it was not yet; nullopt when it cannot be made.
  const std::optional<std::filesystem::path>& ensure();
  const std::optional<std::filesystem::path>& path() const { return path_; }
  void remove();

 private:
  std::optional<std::filesystem::path> path_;
};

// The engine's resource state: archive reading, plug-in settings and modules, the folder.
struct ResourceState {
  ArchiveSettings archive;                  // `tma`, `tmadir`
  ArchiveSet archives;                      // directories read so far
  std::vector<std::string> archivePlugins;  // `arc`: archive file `|` plug-in path, lowered
  PluginTable plugins;
  TemporaryFolder temporary;
};

// The temporary folder, made on first use; reports an error when it cannot be made.
const std::filesystem::path& temporaryFolder(Engine& e);

// Where the extraction of `name` goes: the temporary folder and the part of the name after
// its last `\` or `/` (case kept, in its UTF-8 spelling). nullopt when that part is empty,
// "." or "..", so no name can point outside the folder.
std::optional<std::filesystem::path> temporaryFileFor(Engine& e, std::string_view name);

// Resource resolution, for a name that is not a file on disk: the path of the temporary file
// the entry was extracted to, or nullopt when no archive holds it. A TMA entry that cannot be
// extracted is reported ("%sが開けませんでした。").
std::optional<std::filesystem::path> resolveResource(Engine& e, std::string_view name);

// A resource to read: a game file, or a temporary file deleted when this is destroyed (unless
// released to a caller that deletes it later).
class ResourceFile {
 public:
  ResourceFile(std::filesystem::path path, bool temporary)
      : path_(std::move(path)), temporary_(temporary) {}
  ResourceFile(ResourceFile&& other) noexcept
      : path_(std::move(other.path_)), temporary_(std::exchange(other.temporary_, false)) {}
  ResourceFile& operator=(ResourceFile&& other) noexcept;
  ~ResourceFile() { discard(); }

  const std::filesystem::path& path() const { return path_; }
  bool temporary() const { return temporary_; }
  // Hands a temporary file over: it is no longer deleted here.
  std::filesystem::path release();

 private:
  void discard();
  std::filesystem::path path_;
  bool temporary_ = false;
};

// The rule every user of a named resource applies: the game file, else the resolved temporary
// file; found nowhere, nullopt with `noloaderror` (or `quiet`), otherwise the report
// "ロードエラー", "ファイル%sを開けません。".
std::optional<ResourceFile> openResource(Engine& e, std::string_view name, bool quiet = false);

// At exit: releases the plug-in modules and removes the temporary folder.
void closeResources(Engine& e);

}  // namespace tesmark
