/*
 * Derives the per-user data path from the environment and asks the system about folder
 * permissions; neither function creates anything.
 */
#include "platform/user_data.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tesmark::platform {

std::filesystem::path userDataFolder(std::string_view gameName) {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && home[0] ? home : "/tmp") / ".local" / "share";
  }
  return base / "tesmark" / std::string(gameName);
}

bool folderWritable(const std::filesystem::path& folder) {
  // Creating a file takes search permission on the folder as well as write permission.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace tesmark::platform
