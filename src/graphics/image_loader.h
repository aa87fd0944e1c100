// Filling a Surface from an image tag: the tag's transparency and animation prefix, the file
// found on disk, in the archives or through plug-ins, and decoded by its extension.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

namespace tesmark {

struct Engine;

struct ImageSettings {
  Transparency defaultTransparency = Transparency::LeftUp;  // `transmode`
  bool jpegMode = false;                                    // `jpegmode`
  bool optionalPictureLoad = false;  // a missing file gives a blank 2 x 2 picture
  std::vector<std::string> pluginList;  // `spi`
};

// Fills `surface` from `tag`; success shows as a non-empty picture. Reports load errors.
void load(Engine& e, Surface& surface, std::string_view tag);
// `load`, then with `jpegmode` the same tag with ".jpg"; the form every script command uses.
void loadWithJpegFallback(Engine& e, Surface& surface, std::string_view tag);

}  // namespace tesmark
