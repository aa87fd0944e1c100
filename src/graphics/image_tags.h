// Image tags: the optional prefix before a picture's file name that sets its transparency and
// cell animation (`:l/3,160,2;cursor0.bmp`), names a separate mask file (`:m`), or makes the
// picture from text (`:s#ffffff#ff0000text`). Parsing touches no engine state, so the loader,
// the tests and the fuzz target share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

namespace tesmark {

// The longest tag a surface's name holds; longer tags are cut to it before anything else.
inline constexpr size_t kMaxImageTag = 511;
inline constexpr int kMaxTextPictureColours = 11;

enum class TagError {
  None,
  Syntax,      // a `,`, `>`, number of the cell part or the closing `;` missing
  TextColour,  // `:s` not followed by `#rrggbb`
  Colour,      // `#` not followed by six hex digits
};

struct ImageTag {
  TagError error = TagError::None;
  std::optional<Transparency> transparency;  // none: the default transparency
  std::optional<uint32_t> keyColour;         // `#`: 0xRRGGBB
  std::optional<int32_t> keyIndex;           // `!`
  std::string_view mask;                     // `:m`: the mask file name (maybe empty)
  bool hasMask = false;
  // The cell part; the defaults are those of a surface just reset.
  int32_t cellCount = 1;
  int32_t cellWait = 0;  // ms, kCellWaitList or kCellWaitNever
  std::vector<int32_t> cellWaits;
  int32_t loopMode = 0;
  std::string_view file;  // what follows the prefix (the whole tag without one)
  // `:s`: one colour per cell (0xRRGGBB) and the text; a text of `$n` names string variable n.
  bool textPicture = false;
  std::vector<uint32_t> textColours;
  std::string_view text;
  std::optional<int> textVariable;
};

// The loader's report of a tag error (UTF-8); no message for TagError::None.
struct TagErrorReport {
  const char* title = nullptr;
  const char* message = nullptr;
};
TagErrorReport tagErrorReport(TagError error);

// Parses `tag` (already cut to kMaxImageTag). Views in the result point into `tag`.
ImageTag parseImageTag(std::string_view tag);

// The decimal number at `pos` as a standard integer conversion reads it (leading white space
// and a sign allowed, clamped to 32 bits); `pos` moves past what was read.
int32_t readTagNumber(std::string_view text, size_t& pos);

// The `.jpg` retry's rewrite: after the last `.`, a `b` becomes `j` and the position moves on,
// an `m` there then becomes `p` and the position moves on, a `p` there then becomes `g`; so
// ".bmp" becomes ".jpg". A tag without `.` is unchanged.
std::string rewriteToJpeg(std::string_view tag);

}  // namespace tesmark
