// The SDL2 backend: a real window, input, sound and fonts. This header includes no SDL header.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace tesmark::platform {

// False when no display can be opened (the shell then points at --headless).
bool sdlDisplayAvailable(std::string& reason);
// `audioLogFile`: where the audio log goes (empty: nowhere); throws when it cannot be written.
std::unique_ptr<Platform> createSdlPlatform(const std::string& audioLogFile = "");
// Bits per pixel of the desktop (0 when SDL does not say). Needs the video subsystem.
int sdlDesktopColourDepth();

}  // namespace tesmark::platform
