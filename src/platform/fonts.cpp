// FreeType draws, fontconfig chooses. The renderer keeps every face it opened and remembers what
// each face name and each missing character resolved to, so after the first page a glyph costs
// one FreeType load and render.
#include "platform/fonts.h"

#include "platform/data_files.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

namespace tesmark::platform {
namespace {

const FcChar8* fcText(const std::string& s) {
  return reinterpret_cast<const FcChar8*>(s.c_str());
}
const FcChar8* fcText(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Decodes UTF-8 as sjisToUtf8 produces it (well-formed, at most four bytes a character).
std::vector<char32_t> codePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    out.push_back(cp);
  }
  return out;
}

bool hasJapanese(FcPattern* font) {
  FcLangSet* langs = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
         FcLangSetHasLang(langs, fcText("ja")) != FcLangDifferentLang;
}

std::string patternString(FcPattern* p, const char* object, int n = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s) return {};
  return reinterpret_cast<const char*>(s);
}

// One character's rendered bitmap, placed relative to the picture's top-left.
struct PlacedBitmap {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> pixels;  // width * rows
};

}  // namespace

struct FontRenderer::Impl {
  struct Face {
    FT_Face face = nullptr;
    int sizeWidth = 0, sizeHeight = 0;  // the size last set on `face`
    int ascent = 0;                     // pixels from the cell top to the baseline at that size
  };
  struct Resolution {
    ResolvedFace info;
    Face* face = nullptr;
  };

  std::string configFile;
  bool started = false;
  FcConfig* config = nullptr;
  FT_Library library = nullptr;
  std::map<std::pair<std::string, int>, Face> faces;            // by file and index
  std::map<std::pair<std::string, bool>, Resolution> byName;    // by Shift-JIS name and bold
  std::unordered_map<char32_t, Face*> fallbacks;                // nullptr: no face has it

  ~Impl() {
    for (auto& [key, f] : faces) {
      if (f.face) FT_Done_Face(f.face);
    }
    if (library) FT_Done_FreeType(library);
    if (config) FcConfigDestroy(config);
  }

  bool start() {
    if (started) return config && library;
    started = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    config = FcInitLoadConfig();
    if (config && !configFile.empty()) FcConfigParseAndLoad(config, fcText(configFile), FcTrue);
    if (config && !FcConfigBuildFonts(config)) {
      FcConfigDestroy(config);
      config = nullptr;
    }
    return config && library;
  }

  // Matches a family (UTF-8, may be empty) among the scalable faces with Japanese, the default
  // face's family standing behind it so an unknown name lands where the default one does.
  PatternPtr match(const std::string& familyUtf8, bool bold, char32_t needed = 0) {
    PatternPtr p(FcPatternCreate());
    if (!familyUtf8.empty()) FcPatternAddString(p.get(), FC_FAMILY, fcText(familyUtf8));
    FcPatternAddString(p.get(), FC_FAMILY, fcText(sjisToUtf8(kDefaultFaceSjis)));
    FcPatternAddString(p.get(), FC_LANG, fcText("ja"));
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    if (bold) FcPatternAddInteger(p.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
    if (needed) {
      FcCharSet* chars = FcCharSetCreate();
      FcCharSetAddChar(chars, needed);
      FcPatternAddCharSet(p.get(), FC_CHARSET, chars);
      FcCharSetDestroy(chars);
    }
    FcConfigSubstitute(config, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    FcResult result;
    return PatternPtr(FcFontMatch(config, p.get(), &result));
  }

  Face* open(const std::string& file, int index) {
    auto [it, fresh] = faces.try_emplace({file, index});
    if (fresh && FT_New_Face(library, file.c_str(), index, &it->second.face) != 0) {
      it->second.face = nullptr;
    }
    if (it->second.face && !FT_IS_SCALABLE(it->second.face)) {
      FT_Done_Face(it->second.face);
      it->second.face = nullptr;
    }
    return it->second.face ? &it->second : nullptr;
  }

  Resolution& resolve(std::string_view faceSjis, bool bold) {
    auto key = std::make_pair(std::string(faceSjis), bold);
    if (auto it = byName.find(key); it != byName.end()) return it->second;
    Resolution& r = byName[key];
    if (!start()) return r;
    PatternPtr font = match(sjisToUtf8(faceSjis), bold);
    // A face without Japanese (a Latin font named by the script) gives way to the default face.
    if (font && !hasJapanese(font.get())) font = match({}, bold);
    if (!font) return r;
    r.info.file = patternString(font.get(), FC_FILE);
    r.info.familyUtf8 = patternString(font.get(), FC_FAMILY);
    int index = 0;
    FcPatternGetInteger(font.get(), FC_INDEX, 0, &index);
    r.info.index = index;
    r.face = open(r.info.file, index);
    if (!r.face) {
      r.info = {};
      return r;
    }
    r.info.syntheticBold = bold && !(r.face->face->style_flags & FT_STYLE_FLAG_BOLD);
    return r;
  }

  // Another face that has `cp`, for characters the chosen face lacks.
  Face* fallbackFor(char32_t cp) {
    if (auto it = fallbacks.find(cp); it != fallbacks.end()) return it->second;
    Face* found = nullptr;
    if (PatternPtr font = match({}, false, cp)) {
      FcCharSet* chars = nullptr;
      if (FcPatternGetCharSet(font.get(), FC_CHARSET, 0, &chars) == FcResultMatch &&
          FcCharSetHasChar(chars, cp)) {
        int index = 0;
        FcPatternGetInteger(font.get(), FC_INDEX, 0, &index);
        found = open(patternString(font.get(), FC_FILE), index);
      }
    }
    fallbacks[cp] = found;
    return found;
  }

  // Sizes the face the way a Windows font of cell height `height` is sized: ascent plus descent
  // fill the cell; a full-width character is `width` wide.
  bool setSize(Face& f, int width, int height) {
    if (f.sizeWidth == width && f.sizeHeight == height) return true;
    FT_Face face = f.face;
    long cellUnits = face->ascender - face->descender;
    if (cellUnits <= 0) cellUnits = face->units_per_EM;
    auto charHeight = static_cast<FT_F26Dot6>(
        (static_cast<double>(height) * 64 * face->units_per_EM) / cellUnits + 0.5);
    if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(width) * 64, charHeight, 72, 72) != 0) {
      f.sizeWidth = f.sizeHeight = 0;
      return false;
    }
    f.sizeWidth = width;
    f.sizeHeight = height;
    f.ascent = static_cast<int>((static_cast<long>(face->ascender) * height + cellUnits / 2) /
                                cellUnits);
    return true;
  }

  // Renders one code point with its pen at `penX`; returns the advance in pixels.
  int place(Face& primary, bool bold, int width, int height, char32_t cp, int penX,
            std::vector<PlacedBitmap>& out) {
    Face* f = &primary;
    FT_UInt index = FT_Get_Char_Index(primary.face, cp);
    if (index == 0) {
      if (Face* other = fallbackFor(cp); other && setSize(*other, width, height)) {
        f = other;
        index = FT_Get_Char_Index(other->face, cp);
      }
    }
    // Unhinted outlines: the engine draws at three times the cell and filters down itself, so
    // grid fitting would only distort the shapes it averages.
    if (FT_Load_Glyph(f->face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
    FT_GlyphSlot slot = f->face->glyph;
    if (bold && !(f->face->style_flags & FT_STYLE_FLAG_BOLD)) FT_GlyphSlot_Embolden(slot);
    int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return advance;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0 ||
        bm.pitch < static_cast<int>(bm.width)) {
      return advance;
    }
    PlacedBitmap placed;
    placed.left = penX + slot->bitmap_left;
    placed.top = primary.ascent - slot->bitmap_top;  // one baseline for every character
    placed.width = static_cast<int>(bm.width);
    placed.rows = static_cast<int>(bm.rows);
    placed.pixels.resize(static_cast<size_t>(placed.width) * placed.rows);
    for (int y = 0; y < placed.rows; ++y) {
      std::memcpy(placed.pixels.data() + static_cast<size_t>(y) * placed.width,
                  bm.buffer + static_cast<size_t>(y) * bm.pitch, placed.width);
    }
    out.push_back(std::move(placed));
    return advance;
  }

  Glyph render(std::string_view faceSjis, int width, int height, bool bold,
               std::string_view charSjis) {
    if (width <= 0 || height <= 0) return {};
    Resolution& r = resolve(faceSjis, bold);
    if (!r.face || !setSize(*r.face, width, height)) return {};
    std::vector<PlacedBitmap> placed;
    int pen = 0;
    for (char32_t cp : codePoints(sjisToUtf8(charSjis))) {
      pen += place(*r.face, bold, width, height, cp, pen, placed);
    }
    Glyph g;
    g.width = std::max(pen, 1);
    for (const PlacedBitmap& p : placed) g.width = std::max(g.width, p.left + p.width);
    g.height = height;
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (const PlacedBitmap& p : placed) {
      for (int y = std::max(0, -p.top); y < p.rows && p.top + y < g.height; ++y) {
        uint8_t* dst = g.coverage.data() + static_cast<size_t>(p.top + y) * g.width;
        const uint8_t* src = p.pixels.data() + static_cast<size_t>(y) * p.width;
        for (int x = std::max(0, -p.left); x < p.width; ++x) {
          dst[p.left + x] = std::max(dst[p.left + x], src[x]);
        }
      }
    }
    return g;
  }

  std::vector<std::string> fixedPitchFaces() {
    if (!start()) return {};
    PatternPtr p(FcPatternCreate());
    FcPatternAddString(p.get(), FC_LANG, fcText("ja"));
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    FcFontSet* fonts = FcFontList(config, p.get(), objects);
    FcObjectSetDestroy(objects);
    std::set<std::string> names;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcPattern* font = fonts->fonts[i];
      int spacing = FC_PROPORTIONAL;
      // CJK faces with one cell width for half-width and one for full-width are tagged dual.
      if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch ||
          spacing < FC_DUAL) {
        continue;
      }
      std::string name = patternString(font, FC_FAMILY);
      for (int n = 0;; ++n) {
        std::string lang = patternString(font, FC_FAMILYLANG, n);
        if (lang.empty()) break;
        if (lang == "ja") {
          name = patternString(font, FC_FAMILY, n);
          break;
        }
      }
      std::string sjis = utf8ToSjis(name);
      // Only names that survive the trip to Shift-JIS can be asked for again by a script.
      if (!name.empty() && sjisToUtf8(sjis) == name) names.insert(std::move(sjis));
    }
    if (fonts) FcFontSetDestroy(fonts);
    return {names.begin(), names.end()};
  }
};

FontRenderer::FontRenderer(std::string configFile) : impl_(std::make_unique<Impl>()) {
  impl_->configFile = std::move(configFile);
}

FontRenderer::~FontRenderer() = default;

FontRenderer& FontRenderer::shared() {
  // Without the file the system's configuration alone maps the face names.
  static FontRenderer renderer([] {
    const std::optional<std::filesystem::path> file = findDataFile("fonts.conf");
    return file ? file->string() : std::string();
  }());
  return renderer;
}

ResolvedFace FontRenderer::resolve(std::string_view faceSjis, bool bold) {
  std::lock_guard lock(mutex_);
  return impl_->resolve(faceSjis, bold).info;
}

Glyph FontRenderer::render(std::string_view faceSjis, int width, int height, bool bold,
                           std::string_view charSjis) {
  std::lock_guard lock(mutex_);
  return impl_->render(faceSjis, width, height, bold, charSjis);
}

std::vector<std::string> FontRenderer::fixedPitchFaces() {
  std::lock_guard lock(mutex_);
  return impl_->fixedPitchFaces();
}

namespace {

class SharedGlyphs final : public Glyphs {
 public:
  Glyph renderGlyph(std::string_view faceSjis, int width, int height, bool bold,
                    std::string_view charSjis) override {
    return FontRenderer::shared().render(faceSjis, width, height, bold, charSjis);
  }
  std::vector<std::string> fixedPitchFaces() override {
    return FontRenderer::shared().fixedPitchFaces();
  }
};

}  // namespace

Glyphs& sharedGlyphs() {
  static SharedGlyphs glyphs;
  return glyphs;
}

}  // namespace tesmark::platform
