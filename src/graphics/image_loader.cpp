/*
 * Fills a Surface from an image tag: the tag is parsed, its display settings are stored on the
 * surface, and then the pixels are either drawn from text or decoded from a file. A LoadState
 * travels through the file search and the decoders and brings back whether a missing file went
 * unreported. Decoders signal failure by leaving the surface empty, so load judges the outcome at
 * its end by asking whether there is a picture. In JPEG mode that check moves to
 * loadWithJpegFallback, which tries a second, rewritten tag first. The commands at the end change
 * the defaults that later loads read.
 */
#include "graphics/image_loader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "graphics/text_draw.h"
#include "graphics/image_tags.h"
#include "graphics/jpeg.h"
#include "platform/file_write.h"
#include "resources/archive.h"
#include "resources/game_files.h"
#include "resources/plugins.h"
#include "resources/resolve.h"

namespace tesmark {
namespace fs = std::filesystem;
namespace {

// The extension after the last `.`, lowered.
std::string extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : lowerSettingBytes(name.substr(dot + 1));
}

// Gives the surface a decoded picture, keeping its name.
void adopt(Surface& s, DibPicture&& picture) {
  s.dc = true;
  s.picture = std::move(picture);
}

// Copies the pixels as one block, so both pictures must have the same byte size, row padding
// included. On a mismatch the surface is left untouched, which load later sees as empty.
void adopt(Surface& s, const Picture24& decoded) {
  DibPicture p;
  p.createDib(decoded.width, decoded.height, 24);
  if (p.empty() || decoded.pixels.size() != p.bits.size()) return;
  std::memcpy(p.bits.data(), decoded.pixels.data(), p.bits.size());
  adopt(s, std::move(p));
}

// Stands in for an optional picture that was not found: with a 2 x 2 picture the surface is no
// longer empty, so the checks after the load stay silent.
void blankPicture(Surface& s) {
  DibPicture p;
  p.createDib(2, 2, 24);
  adopt(s, std::move(p));
}

// The top byte is widened to unsigned before its shift, because a byte promotes to int and a value
// of 0x80 or more would reach the sign bit.
uint32_t readLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// A picture plug-in's GetPicture: header, colour table and pixels copied, both blocks freed.
void loadWithPlugin(Engine& e, Surface& s, std::string_view pluginPath, const fs::path& file) {
  auto getPicture = reinterpret_cast<PluginGetPicture>(
      pluginSymbol(e, findOrLoadPlugin(e, pluginPath), "GetPicture"));
  if (!getPicture) return;
  void* info = nullptr;
  void* bits = nullptr;
  const int result = getPicture(file.string().c_str(), 0, 0, &info, &bits, nullptr, 0);
  // The blocks get their owners before the result is looked at, so each return below frees
  // whatever the plug-in allocated, even when it reports failure.
  const std::unique_ptr<void, void (*)(void*)> infoBlock(info, std::free),
      bitsBlock(bits, std::free);
  if (result != 0 || !info || !bits) return;
  const auto* header = static_cast<const uint8_t*>(info);
  DibPicture p;
  // The offsets are those of a Windows BITMAPINFOHEADER: width at 4, height at 8, bits per pixel
  // at 14, image size at 20, colours used at 32. The colour table follows at 40.
  p.createDib(static_cast<int32_t>(readLe32(header + 4)),
              static_cast<int32_t>(readLe32(header + 8)), header[14] | header[15] << 8);
  if (p.empty()) return;
  const uint32_t used = readLe32(header + 32);
  // Zero means a full table. The count is also held to the table's own size: 300 stated colours
  // against a colorCount of 256 copy 256 entries, 1024 bytes.
  const size_t entries = used == 0 ? p.colorCount : std::min<size_t>(used, p.colorCount);
  std::memcpy(p.colors.data(), header + 40, entries * 4);
  const uint32_t imageSize = readLe32(header + 20);
  // An image size of zero is legal for uncompressed bitmaps, so the size then comes from the
  // created picture; otherwise the smaller of the two keeps the copy inside p.bits.
  std::memcpy(p.bits.data(), bits,
              imageSize == 0 ? p.bits.size() : std::min<size_t>(imageSize, p.bits.size()));
  adopt(s, std::move(p));
}

// What one file load shares between the search, the decoders and load, which reads the two flags
// afterwards to decide whether an empty surface is still an error.
struct LoadState {
  Engine& e;
  Surface& s;
  std::string_view file;
  bool quietMissing = false;    // a missing-file report was left out
  bool missingFromTma = false;  // a bmp/jpg name the archives lack: the final check still applies
  std::optional<ResourceFile> extracted;  // deleted when the load ends
};

// With these on, a missing file is not reported where it is found missing.
bool missingIsQuiet(const Engine& e) { return e.images.jpegMode || e.switches.noLoadError; }

// The flag matters when noLoadError is on without JPEG mode: it lets load return before its final
// check, which would otherwise report the same missing file.
void reportMissing(LoadState& st) {
  if (missingIsQuiet(st.e)) {
    st.quietMissing = true;
    return;
  }
  reportError(st.e, "ロードエラー", "ファイル%sを開けません。", st.file);
}

void decodeJpegBytes(Surface& s, std::span<const uint8_t> bytes) {
  DibPicture p;
  if (decodeJpeg(bytes, p)) adopt(s, std::move(p));
}

// A view without a copy: the string must outlive the decoding call it is passed to.
std::span<const uint8_t> asBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Decodes a file in the folder (the game's or the temporary one) by the name's extension.
void decodeFile(LoadState& st, const fs::path& path) {
  Engine& e = st.e;
  // Taken from the name in the tag, not from the path, since an extracted file need not carry the
  // same name.
  const std::string ext = extensionOf(st.file);
  if (ext == "jpg" || ext == "jpeg") {
    if (auto bytes = platform::readFileWhole(path, kMaxPictureFileBytes)) decodeJpegBytes(st.s, asBytes(*bytes));
  } else if (ext == "spb") {
    if (auto bytes = platform::readFileWhole(path, kMaxPictureFileBytes)) {
      if (auto picture = decodeBitmapDelta(asBytes(*bytes))) adopt(st.s, *picture);
    }
  } else if (ext == "bmp") {
    st.s.loadBmpFile(path.string());
  } else {
    for (const std::string& setting : e.images.pluginList) {
      // A setting reads path|extension. For "x.spi|png" the bar is at 5, so "png" is compared as a
      // whole and "x.spi" is the plug-in's path. The first match ends the search, even if that
      // plug-in fails to decode.
      const size_t bar = setting.find('|');
      if (bar != std::string::npos && setting.compare(bar + 1, std::string::npos, ext) == 0) {
        loadWithPlugin(e, st.s, std::string_view(setting).substr(0, bar), path);
        return;
      }
    }
    reportMissing(st);
  }
}

// Delta and LZSS entries are decoded; a bitmap stored uncompressed is refused with an error and
// leaves the surface empty.
void bmpFromArchive(LoadState& st, const ArchiveEntry& entry) {
  if (entry.kind == kEntryBitmapDelta) {
    if (auto picture = readBitmapDeltaEntry(entry)) adopt(st.s, *picture);
  } else if (entry.kind == kEntryStored) {
    reportError(st.e, "エラー", "BMPが圧縮されていません");
  } else if (auto bytes = readLzssEntry(entry)) {
    st.s.loadBmpMemory(*bytes);
  }
}

void findAndDecode(LoadState& st) {
  Engine& e = st.e;
  // A file found here wins over an archive entry of the same name.
  if (auto path = gameFileToRead(e, st.file)) {
    decodeFile(st, *path);
    return;
  }
  ResourceState& r = e.resources;
  const bool quiet = missingIsQuiet(e);
  if (r.archive.readingOn) {
    const std::string ext = extensionOf(st.file);
    const bool jpeg = ext == "jpg" || ext == "jpeg";
    if (jpeg || ext == "bmp") {
      if (auto entry = archiveLookup(r.archives, e.options.gameDir, r.archive.folder, st.file)) {
        if (jpeg) {
          if (auto bytes = readEntryBytes(*entry, entry->storedSize)) decodeJpegBytes(st.s, *bytes);
        } else {
          bmpFromArchive(st, *entry);
        }
        // An entry that was found ends the search even when it fails to decode; the empty surface
        // is then left to load's final check.
        return;
      }
      // Stays set if the search goes on. With noLoadError on, a bmp found nowhere ends with both
      // flags set, and load still makes its final check.
      st.missingFromTma = true;
      // Comes before the optional-picture test, so a quiet JPEG miss leaves the surface empty
      // instead of giving it the blank picture, and resolveResource is not tried.
      if (jpeg && quiet) return;
      if (e.images.optionalPictureLoad) {
        blankPicture(st.s);
        return;
      }
      if (!quiet) reportError(e, "エラー", "TMAアーカイブからファイル%sがみつかりません", st.file);
    }
  }
  if (auto extracted = resolveResource(e, st.file)) {
    st.extracted.emplace(*extracted, true);
    decodeFile(st, *extracted);
    return;
  }
  if (e.images.optionalPictureLoad) {
    blankPicture(st.s);
    return;
  }
  reportMissing(st);
}

// Without `spfont`, text pictures use the message window's font.
TextPictureFont windowPictureFont(const Engine& e) {
  const MessageWindow& w = e.text.window;
  const std::string& face = e.text.currentFace.empty() ? e.text.defaultFace : e.text.currentFace;
  return TextPictureFont{face.empty() ? std::string(kDefaultFaceSjis) : face, w.fontWidth, w.fontHeight, w.pitchX,
                         w.bold != 0, w.shadow != 0};
}

// `:s`: one cell per colour, each the text in its colour on black beside the common mask (the
// text in black on white).
void makeTextPicture(Engine& e, Surface& s, const ImageTag& tag) {
  std::string_view text = tag.text;
  if (tag.textVariable) {
    const int n = *tag.textVariable;
    text = n >= 0 && n < kVariables ? std::string_view(e.vars.str[n]) : std::string_view();
  }
  const TextPictureFont font = e.images.spriteFont.width != -1 ? e.images.spriteFont : windowPictureFont(e);
  // Each Shift-JIS byte counts as half a character width, so a two-byte character takes a full
  // one. Four bytes at width 26 give 52 pixels; two colours then need 52 x 2 x 2 = 208. The 64-bit
  // product is checked before it is narrowed, and empty text stops here with no picture.
  const int64_t cellWidth = static_cast<int64_t>(text.size()) * font.width / 2;
  const int64_t width = cellWidth * 2 * tag.cellCount;
  if (width < 1 || width > kMaxPictureSide) return;
  const int cw = static_cast<int>(cellWidth);
  s.createPicture(static_cast<int>(width), font.height, 24);
  if (s.empty()) return;

  // The weight follows the message window's font; the double strike is the picture font's own.
  TextStyle style{GlyphFont{font.faceSjis, font.width, font.height, e.text.window.bold != 0, font.bold}, Rgb{},
                  font.shadow};
  DibPicture& p = s.picture;
  // A window cw pixels wide onto the shared picture. It keeps the full stride, so its rows step
  // correctly while x = 0 means the cell's own left edge.
  auto area = [&](int x) {
    return PixelTarget{p.bits.data() + static_cast<size_t>(x) * 3, cw, p.height, p.stride};
  };
  auto drawText = [&](const PixelTarget& target, Rgb colour) {
    style.colour = colour;
    drawTextLine(e, target, 0, 0, text, style, font.pitch, cw);
  };
  const PixelTarget mask = area(cw);
  for (int y = 0; y < p.height; ++y) std::memset(mask.row(y), 0xFF, static_cast<size_t>(cw) * 3);
  drawText(mask, Rgb{0, 0, 0});
  for (int i = 0; i < tag.cellCount; ++i) {
    const uint32_t c = tag.textColours[static_cast<size_t>(i)];
    drawText(area(2 * cw * i), Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                   static_cast<uint8_t>(c)});
    // The mask was drawn once, in the first cell, and is copied to the others. With cw = 52, cell
    // 1 has its text at 104 and its mask at 156.
    if (i > 0) s.copyFrom(2 * cw * i + cw, 0, cw, p.height, s, cw, 0);
  }
}

// `:m`: the picture on the left, the mask file on the right, as an alpha picture.
void applyMaskFile(Engine& e, Surface& s, std::string_view maskName) {
  if (s.cellCount > 1) {
    reportError(e, "エラー",
                "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
  }
  const int cw = s.cellWidth();
  const int h = s.pictureHeight();
  Surface scratch;
  scratch.createPicture(cw * 2, h, 24);
  Surface mask;
  // The mask name goes through a complete load into a surface of its own, so it may take the JPEG
  // retry as well.
  loadWithJpegFallback(e, mask, maskName);
  scratch.copyFrom(0, 0, cw, h, s, 0, 0);
  scratch.copyFrom(cw, 0, cw, h, mask, 0, 0);
  s.resetSurface();  // the name goes too: a `:m` tag is decoded afresh every time
  adopt(s, std::move(scratch.picture));
  // Overrides the mode that load took from the tag or the default, because the right half now
  // holds a mask.
  s.transparency = Transparency::Alpha;
}

}  // namespace

void load(Engine& e, Surface& s, std::string_view fullTag) {
  // A copy: the caller's tag may be the surface's own name, which the reset below clears.
  const std::string tag(fullTag.substr(0, kMaxImageTag));
  // The same tag again just rewinds to the first cell; nothing is read or decoded.
  if (!s.name.empty() && s.name == tag) {
    s.cell = 0;
    return;
  }
  s.resetSurface();
  s.name = tag;
  s.transparency = e.images.defaultTransparency;

  const ImageTag parsed = parseImageTag(tag);
  if (const TagErrorReport report = tagErrorReport(parsed.error); report.message) {
    reportError(e, report.title, report.message);
  }
  if (parsed.transparency) s.transparency = *parsed.transparency;
  if (parsed.keyColour) {
    // 0x75FE1B splits into 117, 254 and 27. Red has no mask, so the value must fit in 24 bits.
    s.keyRed = static_cast<int32_t>(*parsed.keyColour >> 16);
    s.keyGreen = static_cast<int32_t>((*parsed.keyColour >> 8) & 0xFF);
    s.keyBlue = static_cast<int32_t>(*parsed.keyColour & 0xFF);
  }
  if (parsed.keyIndex) s.keyIndex = *parsed.keyIndex;
  s.cellCount = parsed.cellCount;
  s.cellWait = parsed.cellWait;
  s.cellWaits = parsed.cellWaits;
  s.loopMode = parsed.loopMode;
  s.cell = 0;
  s.lastAdvance = e.platform.clock().ticks();

  if (parsed.textPicture) {
    makeTextPicture(e, s, parsed);
  } else {
    // Logged before the search, so names that turn out to be missing are recorded too.
    if (e.logs.fileLogOn) e.logs.files.add(parsed.file);
    LoadState st{e, s, parsed.file, false, false, std::nullopt};
    findAndDecode(st);
    if (parsed.hasMask) applyMaskFile(e, s, parsed.mask);
    if (st.quietMissing && !st.missingFromTma) return;
  }
  if (!e.images.jpegMode && s.empty()) reportError(e, "エラー", "ロード失敗!");
}

void loadWithJpegFallback(Engine& e, Surface& s, std::string_view tagIn) {
  // Copied because the tag is needed again after the first load, which may have cleared the string
  // it points into.
  const std::string tag(tagIn.substr(0, kMaxImageTag));
  load(e, s, tag);
  if (!e.images.jpegMode || !s.empty()) return;
  const std::string retry = rewriteToJpeg(tag);
  load(e, s, retry);
  if (s.empty()) reportError(e, "ロードエラー(JPEGMODE)", "%s", retry);
}

// The plug-in list and JPEG mode are not touched here.
void resetLoaderCycleSettings(Engine& e) {
  e.images.defaultTransparency = Transparency::LeftUp;
  e.images.spriteFont = TextPictureFont{};
  e.images.optionalPictureLoad = false;
}

namespace {

void spiCommand(Engine& e) { addPluginSetting(e, e.images.pluginList, readString(e)); }
void jpegmodeCommand(Engine& e) { e.images.jpegMode = true; }

// Affects later loads whose tag names no mode of its own. A surface already holding the requested
// tag keeps its old mode, since load returns early for it. An unknown word leaves the default
// unchanged.
void transmodeCommand(Engine& e) {
  const std::string_view word = readWord(e);
  Transparency& mode = e.images.defaultTransparency;
  if (word == "leftup") {
    mode = Transparency::LeftUp;
  } else if (word == "copy") {
    mode = Transparency::Copy;
  } else if (word == "alpha") {
    mode = Transparency::Alpha;
  } else {
    reportError(e, "構文エラー", "不正な命令\"%s\"です。", word);
  }
}

const CommandEntry kCommands[] = {
    {"spi", spiCommand, true, "-"},
    {"jpegmode", jpegmodeCommand, true, ""},
    {"transmode", transmodeCommand, true, "-"},
};

}  // namespace

std::span<const CommandEntry> imageCommands() { return kCommands; }

}  // namespace tesmark
