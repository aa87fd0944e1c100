// Filling a Surface from an image tag: the tag's transparency and animation prefix, the file
// found on disk, in the archives or through plug-ins, and decoded by its extension (BMP, JPEG,
// the bitmap delta coding of `spb` files, picture plug-ins), separate mask files, and pictures
// made from text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

namespace tesmark {

struct Engine;

// The font of text pictures (`:s` tags).
struct TextPictureFont {
  std::string faceSjis;
  int width = -1;  // -1: not set
  int height = 0;
  int pitch = 0;        // horizontal distance from one character to the next
  bool bold = false;    // drawn twice, one scratch pixel apart
  bool shadow = false;  // a shadow one pixel to the right
};

// "ＭＳ ゴシック", the message window's face until the script names another.
inline constexpr std::string_view kDefaultFaceSjis =
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

struct ImageSettings {
  Transparency defaultTransparency = Transparency::LeftUp;  // `transmode`
  bool jpegMode = false;                                    // `jpegmode`
  bool optionalPictureLoad = false;     // a missing file gives a blank 2 x 2 picture
  std::vector<std::string> pluginList;  // `spi`: plug-in file `|` extension, lowered
  // Text pictures use the sprite font (`spfont`) once it is set (width not -1), otherwise the
  // message window's font, which the message window keeps current here. The window font's
  // bold flag also chooses the heavy weight for every text picture.
  TextPictureFont spriteFont;
};

// Fills `surface` from `tag`; success shows as a non-empty picture. Reports load errors.
// The same tag loaded again into the same surface only rewinds its animation.
void load(Engine& e, Surface& surface, std::string_view tag);
// `load`, then with `jpegmode` the same tag with ".jpg"; the form every script command uses.
void loadWithJpegFallback(Engine& e, Surface& surface, std::string_view tag);

// The loader's settings that every initialisation cycle returns to their start values.
void resetLoaderCycleSettings(Engine& e);

}  // namespace tesmark
