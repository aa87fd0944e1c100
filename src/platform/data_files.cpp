/*
 * Resolves the running executable through /proc, derives candidate folders from its location and
 * returns the first path that exists. When the executable cannot be resolved the program folder is
 * empty and no data folders are built, so findDataFile gives nullopt instead of searching relative
 * to the current directory.
 */
#include "platform/data_files.h"

#include <system_error>

namespace tesmark::platform {
namespace fs = std::filesystem;

fs::path programFolder() {
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

std::vector<fs::path> dataFolders(const fs::path& program) {
  if (program.empty()) return {};
  // The second path is folded as text, without touching the disk: /opt/x/bin gives
  // /opt/x/share/tesmark.
  return {program / "share/tesmark", (program / "../share/tesmark").lexically_normal()};
}

std::optional<fs::path> findDataFile(const fs::path& program, std::string_view relative) {
  for (const fs::path& folder : dataFolders(program)) {
    std::error_code ec;
    const fs::path candidate = folder / relative;
    if (fs::exists(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> findDataFile(std::string_view relative) {
  return findDataFile(programFolder(), relative);
}

std::optional<fs::path> findSoundFont(const fs::path& program) {
  if (auto own = findDataFile(program, "soundfont.sf2")) return own;
  std::vector<fs::path> system;
  if (!program.empty()) system.push_back((program / "../share/sounds/sf2/TimGM6mb.sf2").lexically_normal());
  system.push_back("/usr/share/sounds/sf2/TimGM6mb.sf2");
  for (const fs::path& candidate : system) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tesmark::platform
