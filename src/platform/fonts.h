// Glyph rendering on FreeType and fontconfig, shared by both backends.
//
// Face names arrive as the scripts write them (Shift-JIS, often Windows names such as
// "ＭＳ ゴシック"). fontconfig resolves them with the system's configuration plus our own
// file (data/fonts.conf), which makes the Windows Japanese faces prefer the installed ones. A
// name that resolves to a face without Japanese falls back to the default Japanese face, the way
// a Shift-JIS font request never ends up in a Latin-only font.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tesmark::platform {

// The face every unknown or non-Japanese name falls back to ("ＭＳ ゴシック" in Shift-JIS).
inline constexpr std::string_view kDefaultFaceSjis = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";

// What a face name resolves to.
struct ResolvedFace {
  std::string familyUtf8;  // empty when nothing could be found
  std::string file;
  int index = 0;           // face index inside the file
  bool syntheticBold = false;  // bold was asked for and the face has no bold of its own
};

class FontRenderer {
 public:
  // `configFile`: a fontconfig file loaded on top of the system's configuration (none: empty).
  explicit FontRenderer(std::string configFile);
  ~FontRenderer();
  FontRenderer(const FontRenderer&) = delete;
  FontRenderer& operator=(const FontRenderer&) = delete;

  // The renderer the backends share, configured with data/fonts.conf.
  static FontRenderer& shared();

  ResolvedFace resolve(std::string_view faceSjis, bool bold);

  // Draws `charSjis` (one double-byte character, or one or two single-byte characters side by
  // side) as text output at (0, 0) leaves it on a black picture: white, with a font whose cell
  // (ascent + descent) is `height` pixels tall and whose full-width characters are `width`
  // pixels wide, single-byte ones half that. The picture is `height` tall and as wide as the
  // characters' advances or their ink, whichever is wider. Characters the face lacks come from
  // another installed face that has them. Empty glyph when no face can be loaded.
  Glyph render(std::string_view faceSjis, int width, int height, bool bold,
               std::string_view charSjis);

  // The installed scalable fixed-pitch faces with Japanese, as Shift-JIS names (their Japanese
  // name where they have one), sorted and without repeats.
  std::vector<std::string> fixedPitchFaces();

 private:
  struct Impl;
  std::mutex mutex_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tesmark::platform
