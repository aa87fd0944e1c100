/*
 * Builds a template from $TMPDIR and the prefix, then lets mkdtemp replace the X's and create the
 * folder.
 */
#include "platform/temp_folder.h"

#include <cstdlib>
#include <vector>

namespace tesmark::platform {

std::optional<std::filesystem::path> makePrivateFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base && *base) ? base : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  // mkdtemp writes into its argument, so it gets a mutable, zero-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return std::nullopt;  // mkdtemp makes it 0700
  return std::filesystem::path(name.data());
}

}  // namespace tesmark::platform
