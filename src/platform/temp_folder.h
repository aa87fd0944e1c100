// A folder private to this process for the files it extracts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tesmark::platform {

// Makes a new folder named `prefix` and six random characters below $TMPDIR (or /tmp when it
// is unset), which only this user may enter (mode 0700). nullopt when it cannot be made.
std::optional<std::filesystem::path> makePrivateFolder(const std::string& prefix);

}  // namespace tesmark::platform
