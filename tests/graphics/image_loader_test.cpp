// The image loader: tags parsed into their fields, pictures found on disk, in the archives and
// through plug-ins, decoded by extension, and the errors and quiet paths of a missing picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/image_loader.h"
#include "graphics/image_tags.h"
#include "graphics/jpeg.h"
#include "graphics/picture_helpers.h"
#include "resources/archive_writer.h"
#include "resources/engine_fixture.h"
#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;

// Four flat quadrants (red, green / blue, white), so orientation and channel order show.
Bgr quadrantColour(int x, int y, int w, int h) {
  // Halves are integer divisions, so an odd size gives the extra column or row to the right or
  // bottom: at width 3 the split is at x = 1. Colours are in B, G, R order, so {0, 0, 255} is red.
  const bool right = x >= w / 2, bottom = y >= h / 2;
  if (!bottom) return right ? Bgr{0, 255, 0} : Bgr{0, 0, 255};
  return right ? Bgr{255, 255, 255} : Bgr{255, 0, 0};
}

Picture24 quadrants(int w, int h) {
  Picture24 p = Picture24::blank(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) std::memcpy(p.row(y) + 3 * x, quadrantColour(x, y, w, h).data(), 3);
  }
  return p;
}

// The pixel block is copied whole, without a row loop, so this relies on Picture24 keeping its
// rows in the same order and with the same padding as a 24-bit DIB. If either layout changed, the
// picture would come out sheared or the copy would read past the source.
std::vector<uint8_t> bmpOf(const Picture24& p) {
  DibPicture d;
  d.createDib(p.width, p.height, 24);
  std::memcpy(d.bits.data(), p.pixels.data(), d.bits.size());
  return encodeBmpFile(d);
}

std::vector<uint8_t> jpegOf(const Picture24& p) {
  return encodeJpeg(p.view(), 95, false);  // full chroma, so flat quadrants stay flat
}

// Every pixel within `tolerance` of its quadrant's colour.
void expectQuadrants(const Surface& s, int w, int h, int tolerance = 0) {
  // The size and depth come first because the loop below reads w x h pixels on the strength of
  // them. A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(s.picture.width, w);
  ASSERT_EQ(s.picture.height, h);
  ASSERT_EQ(s.picture.bitCount(), 24);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Bgr got = pixel(s, x, y), want = quadrantColour(x, y, w, h);
      for (int c = 0; c < 3; ++c) {
        // The bytes are promoted to int before the subtraction, so a darker pixel gives a negative
        // difference and not a wrapped one. ASSERT stops at the first bad pixel, which keeps one
        // wrong picture from printing thousands of failures.
        ASSERT_LE(std::abs(got[c] - want[c]), tolerance)
            << "at " << x << "," << y << " channel " << c;
      }
    }
  }
}

TEST(ImageTag, FieldsOfEachPrefix) {
  struct Case {
    std::string tag;
    // Empty when the tag names no known prefix; the loader then falls back to
    // images.defaultTransparency, as DiskPictureTakesTheTagsFields checks.
    std::optional<Transparency> transparency;
    // Without a "/count,wait,loop" part these are 1, 0 and 0. The wait can also be a marker:
    // kCellWaitList when the tag gives a list in <>, kCellWaitNever when the loop mode is 3,
    // whatever wait was written (":c/2,100,3" loses its 100).
    int cellCount, cellWait, loopMode;
    std::vector<int32_t> waits;
    // Everything after the first ';' that ends the prefix, so a later ';' stays part of the name,
    // as in "dir\\a;b.bmp".
    std::string file;
  };
  const Case cases[] = {
      {":l/3,160,2;cursor0.bmp", Transparency::LeftUp, 3, 160, 2, {}, "cursor0.bmp"},
      {":a/4,<100,200,100,400>,0;x.bmp",
       Transparency::Alpha,
       4,
       kCellWaitList,
       0,
       {100, 200, 100, 400},
       "x.bmp"},
      {":c;bg.bmp", Transparency::Copy, 1, 0, 0, {}, "bg.bmp"},
      {":c/2,100,3;x.bmp", Transparency::Copy, 2, kCellWaitNever, 3, {}, "x.bmp"},
      {":r/ 2 , -5 ,1;x.bmp", Transparency::RightUp, 2, -5, 1, {}, "x.bmp"},
      {":r/2,-1,1;x.bmp", Transparency::RightUp, 2, 0, 1, {}, "x.bmp"},  // -1 is no list of waits
      {": \tc;x.bmp", Transparency::Copy, 1, 0, 0, {}, "x.bmp"},
      {":x;a.bmp", std::nullopt, 1, 0, 0, {}, "a.bmp"},  // not a prefix letter
      {":x/2,50,0;a.bmp", std::nullopt, 2, 50, 0, {}, "a.bmp"},
      {"bg01.bmp", std::nullopt, 1, 0, 0, {}, "bg01.bmp"},
      {":mmask.bmp;x.bmp", Transparency::Copy, 1, 0, 0, {}, "x.bmp"},
      {":l/2,<7,8>,1;dir\\a;b.bmp",
       Transparency::LeftUp,
       2,
       kCellWaitList,
       1,
       {7, 8},
       "dir\\a;b.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const ImageTag t = parseImageTag(c.tag);
    ASSERT_EQ(t.error, TagError::None);
    EXPECT_EQ(t.transparency, c.transparency);
    EXPECT_EQ(t.cellCount, c.cellCount);
    EXPECT_EQ(t.cellWait, c.cellWait);
    EXPECT_EQ(t.loopMode, c.loopMode);
    EXPECT_EQ(t.cellWaits, c.waits);
    EXPECT_EQ(t.file, c.file);
  }

  const ImageTag keyed = parseImageTag(":#ff8001;x.bmp");
  EXPECT_EQ(keyed.transparency, Transparency::Keyed);
  EXPECT_EQ(keyed.keyColour, 0xff8001u);
  EXPECT_EQ(keyed.file, "x.bmp");
  // The index form leaves keyColour empty, which is how the two keyed forms are told apart.
  const ImageTag index = parseImageTag(":!5;x.bmp");
  EXPECT_EQ(index.transparency, Transparency::Keyed);
  EXPECT_EQ(index.keyIndex, 5);
  EXPECT_FALSE(index.keyColour);
  // The mask's name runs from the 'm' up to the '/' of the cell part, or to the ';' when there is
  // none.
  const ImageTag mask = parseImageTag(":mmask.bmp/1,0,0;x.bmp");
  EXPECT_TRUE(mask.hasMask);
  EXPECT_EQ(mask.mask, "mask.bmp");

  // Each colour makes one cell, so two colours give a cell count of 2. The wait and loop mode are
  // the same pair that an explicit loop mode of 3 produces.
  const ImageTag text = parseImageTag(":s#ffffff#ff0000abc");
  EXPECT_TRUE(text.textPicture);
  EXPECT_EQ(text.textColours, (std::vector<uint32_t>{0xffffff, 0xff0000}));
  EXPECT_EQ(text.text, "abc");
  EXPECT_EQ(text.cellCount, 2);
  EXPECT_EQ(text.cellWait, kCellWaitNever);
  EXPECT_EQ(text.loopMode, 3);
  // A '$' after the colours gives the number of a string variable instead of literal text. Parsing
  // stores just the number; the TextPictures test shows the string being read at load time.
  EXPECT_EQ(parseImageTag(":s#000000$12").textVariable, 12);
  // Eleven colours at most: a twelfth belongs to the text.
  std::string many = ":s";
  for (int i = 0; i < 12; ++i) many += "#010203";
  EXPECT_EQ(parseImageTag(many).textColours.size(), 11u);
  EXPECT_EQ(parseImageTag(many).text, "#010203");
}

// The error kinds lead to different messages, so they are checked separately: Colour is a '#'
// without six hex digits after it, TextColour is a ":s" with no '#' following, and Syntax covers
// the missing separators and cell counts below 1.
TEST(ImageTag, Errors) {
  const std::pair<std::string, TagError> cases[] = {
      {":l/3,160", TagError::Syntax},               // no loop mode
      {":l/3", TagError::Syntax},                   // no comma after the count
      {":l/2,<100,200", TagError::Syntax},          // list cut short
      {":l/2,<100,200,0;x.bmp", TagError::Syntax},  // no '>'
      {":l/2,<100", TagError::Syntax},
      {":c", TagError::Syntax},  // no ';'
      {":", TagError::Syntax},
      {":l/0,1,0;x.bmp", TagError::Syntax},  // no cell
      {":l/-2,1,0;x.bmp", TagError::Syntax},
      {":#ff00;x.bmp", TagError::Colour},
      {":#ff", TagError::Colour},
      {":s", TagError::TextColour},
      {":stext", TagError::TextColour},
      {":s#12345", TagError::Colour},
  };
  for (const auto& [tag, error] : cases) EXPECT_EQ(parseImageTag(tag).error, error) << tag;
}

// The cases fit a letter by letter change after the last dot: b to j, m to p, p to g, lower case
// only. So "mp" becomes "pg" and "bx" becomes "jx", while "a.BMP" and the ".b" inside "a.b.bmp"
// stay.
TEST(ImageTag, JpegRewrite) {
  const std::pair<std::string, std::string> cases[] = {
      {"a.bmp", "a.jpg"},     {":c;bg\\a.bmp", ":c;bg\\a.jpg"},
      {"a.BMP", "a.BMP"},     {"a.mp", "a.pg"},
      {"a.bx", "a.jx"},       {"noext", "noext"},
      {"a.b.bmp", "a.b.jpg"}, {"a.", "a."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewriteToJpeg(in), out) << in;
}

TEST(ImageLoader, DiskPictureTakesTheTagsFields) {
  EngineFixture f;
  // Written with other capitals and a forward slash than the tag below uses, so the load succeeds
  // only if the lookup ignores case and takes either separator.
  f.game.write("BG/Cursor0.BMP", bmpOf(quadrants(12, 4)));
  // Set before loading because the load stamps lastAdvance from this clock, the starting point for
  // the cell animation.
  f.platform.now = 1234;
  Surface s;
  load(f.e(), s, ":l/3,160,2;bg\\cursor0.bmp");
  expectQuadrants(s, 12, 4);
  // The surface keeps the full tag, prefix included, and not just the file name; the next load
  // compares against it.
  EXPECT_EQ(s.name, ":l/3,160,2;bg\\cursor0.bmp");
  EXPECT_EQ(s.transparency, Transparency::LeftUp);
  EXPECT_EQ(s.cellCount, 3);
  EXPECT_EQ(s.cellWait, 160);
  EXPECT_EQ(s.loopMode, 2);
  EXPECT_EQ(s.lastAdvance, 1234u);

  // A tag without a prefix takes the default transparency of `transmode`.
  f.e().images.defaultTransparency = Transparency::Copy;
  // The same surface with a new tag is loaded afresh, so the three cells of the earlier tag must
  // not linger.
  load(f.e(), s, "bg/cursor0.bmp");
  EXPECT_EQ(s.transparency, Transparency::Copy);
  EXPECT_EQ(s.cellCount, 1);

  Surface keyed;
  load(f.e(), keyed, ":#ff0000;bg/cursor0.bmp");
  EXPECT_EQ(keyed.transparency, Transparency::Keyed);
  EXPECT_EQ(std::tie(keyed.keyRed, keyed.keyGreen, keyed.keyBlue), std::make_tuple(255, 0, 0));
}

TEST(ImageLoader, SameTagOnlyRewindsTheAnimation) {
  EngineFixture f;
  f.game.write("a.bmp", bmpOf(quadrants(8, 4)));
  Surface s;
  load(f.e(), s, ":l/2,100,0;a.bmp");
  s.cell = 1;
  // With the file gone, a second read would fail, so the quiet load that follows proves the
  // surface was reused.
  fs::remove(f.game.path() / "a.bmp");
  load(f.e(), s, ":l/2,100,0;a.bmp");  // not read again
  EXPECT_EQ(s.cell, 0);
  expectQuadrants(s, 8, 4);
  // The same file under another prefix is a different tag, so the loader goes back to the disk and
  // finds the file missing.
  EXPECT_EQ(errorOf([&] { load(f.e(), s, ":c/2,100,0;a.bmp"); }),
            "ロードエラー: ファイルa.bmpを開けません。");
}

TEST(ImageLoader, JpegFilesDecodeUpright) {
  EngineFixture f;
  f.game.write("photo.JPG", jpegOf(quadrants(32, 16)));
  Surface s;
  load(f.e(), s, "photo.jpg");
  // JPEG is lossy, so each channel may be off by up to 12; the quadrant colours differ by 255 in
  // at least one channel, which still exposes a flipped picture or swapped channels.
  expectQuadrants(s, 32, 16, 12);

  f.game.write("bad.jpg", std::string_view("not a picture"));
  const std::vector<uint8_t> jpeg = jpegOf(quadrants(32, 16));
  // Twenty bytes keep the opening of a real JPEG but end before any picture data. Both files open
  // and then fail to decode, hence the decode error and not the "cannot open" one.
  f.game.write("cut.jpg", std::span(jpeg).first(20));
  for (const char* name : {"bad.jpg", "cut.jpg"}) {
    Surface t;
    EXPECT_EQ(errorOf([&] { load(f.e(), t, name); }), "エラー: ロード失敗!") << name;
  }
}

TEST(ImageLoader, SpbFilesAreBitmapDeltaStreams) {
  EngineFixture f;
  // Ten pixels make a 30-byte row, not a multiple of four, so row padding is exercised too. The
  // format is lossless, so the comparison uses no tolerance.
  f.game.write("p.spb", encodeBitmapDelta(quadrants(10, 6)));
  Surface s;
  load(f.e(), s, "p.spb");
  expectQuadrants(s, 10, 6);
}

TEST(ImageLoader, MissingPictures) {
  EngineFixture f;
  Engine& e = f.e();
  Surface s;
  EXPECT_EQ(errorOf([&] { load(e, s, "none.bmp"); }),
            "ロードエラー: ファイルnone.bmpを開けません。");
  // This file exists, but no plug-in is registered for its extension, and the report is the same
  // as for a missing file.
  f.game.write("a.xyz", std::string_view("?"));
  EXPECT_EQ(errorOf([&] { load(e, s, "a.xyz"); }), "ロードエラー: ファイルa.xyzを開けません。");

  // While this is set, a missing picture becomes a 2 x 2 black one instead of an error.
  e.images.optionalPictureLoad = true;
  Surface blank;
  load(e, blank, ":a;uoncur.bmp");
  EXPECT_EQ(blank.picture.width, 2);
  EXPECT_EQ(blank.picture.height, 2);
  EXPECT_EQ(pixel(blank, 1, 1), (Bgr{0, 0, 0}));
  // Switched off again so that the checks below depend on noLoadError alone.
  e.images.optionalPictureLoad = false;

  // noloaderror: nothing is reported for a missing file, but a file that does not decode is.
  e.switches.noLoadError = true;
  Surface quiet;
  EXPECT_EQ(errorOf([&] { load(e, quiet, "none.bmp"); }), "");
  EXPECT_TRUE(quiet.empty());
  // Just the two signature bytes of a bitmap: the file is found, so noLoadError does not silence
  // the failure to decode it.
  f.game.write("broken.bmp", std::string_view("BM"));
  EXPECT_EQ(errorOf([&] { load(e, quiet, "broken.bmp"); }), "エラー: ロード失敗!");
}

TEST(ImageLoader, JpegModeRetriesWithJpg) {
  EngineFixture f;
  Engine& e = f.e();
  e.images.jpegMode = true;
  f.game.write("a.jpg", jpegOf(quadrants(16, 16)));
  Surface s;
  load(e, s, "a.bmp");  // `load` alone stays quiet
  EXPECT_TRUE(s.empty());
  // The retry happens in this wrapper: it sees that the first load left the surface empty,
  // rewrites the tag's extension and loads again.
  loadWithJpegFallback(e, s, ":c;a.bmp");
  expectQuadrants(s, 16, 16, 12);
  // The name is the tag that worked, not the one asked for.
  EXPECT_EQ(s.name, ":c;a.jpg");
  Surface t;
  // When the retry fails too, the message names the rewritten file, b.jpg.
  EXPECT_EQ(errorOf([&] { loadWithJpegFallback(e, t, "b.bmp"); }), "ロードエラー(JPEGMODE): b.jpg");
  e.images.jpegMode = false;
  Surface u;
  loadWithJpegFallback(e, u, "a.jpg");
  EXPECT_FALSE(u.empty());
}

TEST(ImageLoader, ArchivePictures) {
  EngineFixture f;
  Engine& e = f.e();
  const Picture24 picture = quadrants(12, 8);
  const std::vector<uint8_t> bmp = bmpOf(picture);
  // One archive holds a picture in each storage form: delta-coded, LZSS-packed and stored. Bitmaps
  // load from the first two; a stored .bmp is refused with its own message below, while a stored
  // .jpg is fine.
  f.game.write("arc.tma", *buildTmaArchive({
                              bitmapDeltaEntry("bg\\delta.bmp", picture),
                              lzssEntry("bg\\packed.bmp", bmp),
                              storedEntry("bg\\stored.bmp", bmp),
                              storedEntry("photo.jpg", jpegOf(quadrants(16, 16))),
                              storedEntry("disk.bmp", bmpOf(quadrants(2, 2))),
                          }));
  // The disk copy is 12 x 8 and the archived one 2 x 2, so the size check in the loop shows that
  // the disk wins.
  f.game.write("disk.bmp", bmp);
  e.resources.archive.readingOn = true;

  for (const char* tag : {"BG/Delta.BMP", "bg\\packed.bmp", "disk.bmp"}) {
    SCOPED_TRACE(tag);
    Surface s;
    load(e, s, tag);
    expectQuadrants(s, 12, 8);
  }
  Surface photo;
  load(e, photo, "photo.jpg");
  expectQuadrants(photo, 16, 16, 12);
  Surface s;
  EXPECT_EQ(errorOf([&] { load(e, s, "bg/stored.bmp"); }), "エラー: BMPが圧縮されていません");
  EXPECT_EQ(errorOf([&] { load(e, s, "none.bmp"); }),
            "エラー: TMAアーカイブからファイルnone.bmpがみつかりません");
  EXPECT_EQ(errorOf([&] { load(e, s, "none.jpg"); }),
            "エラー: TMAアーカイブからファイルnone.jpgがみつかりません");

  // Other extensions go through resolution: extracted, decoded, and the temporary file removed.
  f.game.write("arc.tma", *buildTmaArchive({storedEntry("p.spb", encodeBitmapDelta(picture))}));
  // Drops the archives already opened, so that the next load looks into the rewritten arc.tma.
  e.resources.archives.clear();
  Surface spb;
  load(e, spb, "p.spb");
  expectQuadrants(spb, 12, 8);
  EXPECT_TRUE(fs::is_empty(*e.resources.temporary.path()));

  // With noloaderror a name missing from the archives still ends in the final check.
  e.switches.noLoadError = true;
  Surface quiet;
  EXPECT_EQ(errorOf([&] { load(e, quiet, "none.bmp"); }), "エラー: ロード失敗!");
  EXPECT_EQ(errorOf([&] { load(e, quiet, "none.jpg"); }), "エラー: ロード失敗!");
  EXPECT_EQ(errorOf([&] { load(e, quiet, "none.spb"); }), "");
  e.switches.noLoadError = false;
  // The blank 2 x 2 picture also stands in when the search went through the archives.
  e.images.optionalPictureLoad = true;
  Surface blank;
  load(e, blank, "none.bmp");
  EXPECT_EQ(blank.picture.width, 2);
}

TEST(ImageLoader, PlainArchiveThroughResolutionWithoutTma) {
  EngineFixture f;
  Engine& e = f.e();
  const Picture24 picture = quadrants(6, 4);
  f.game.write("arc.tma", *buildTmaArchive({storedEntry("a.bmp", bmpOf(picture))}));
  Surface s;
  // Without `tma` the TMA archives are never read.
  EXPECT_EQ(errorOf([&] { load(e, s, "a.bmp"); }), "ロードエラー: ファイルa.bmpを開けません。");
  f.game.write("data.sar", *buildPlainArchive({{"pic\\a.bmp", bmpOf(picture)}}));
  // An entry pairs an archive with the plug-in that reads it, split by '|'.
  e.resources.archivePlugins.push_back("data.sar|plugins\\tsmunarc.dll");
  Surface t;
  load(e, t, "PIC/A.bmp");
  expectQuadrants(t, 6, 4);
  EXPECT_TRUE(fs::is_empty(*e.resources.temporary.path()));
  // No module was loaded although the entry names a DLL: the engine reads this archive itself.
  EXPECT_TRUE(f.platform.loaded.empty());
}

TEST(ImageLoader, MaskFiles) {
  EngineFixture f;
  Engine& e = f.e();
  f.game.write("img.bmp", bmpOf(quadrants(4, 2)));
  Picture24 maskPicture = Picture24::blank(4, 2);
  std::memset(maskPicture.pixels.data(), 0x80, maskPicture.pixels.size());
  f.game.write("msk.bmp", bmpOf(maskPicture));
  Surface s;
  load(e, s, ":mmsk.bmp;img.bmp");
  // The result is the 4-pixel picture with its 4-pixel mask to the right, 8 in all. Pixel (5, 1)
  // is therefore column 1 of the mask, and cellWidth() counts the colour half alone.
  ASSERT_EQ(s.picture.width, 8);
  EXPECT_EQ(s.transparency, Transparency::Alpha);
  // An empty name cannot match the next tag, so the shortcut for a repeated tag does not apply
  // here.
  EXPECT_EQ(s.name, "");  // decoded afresh every time
  EXPECT_EQ(s.cellWidth(), 4);
  EXPECT_EQ(pixel(s, 0, 0), quadrantColour(0, 0, 4, 2));
  EXPECT_EQ(pixel(s, 3, 1), quadrantColour(3, 1, 4, 2));
  EXPECT_EQ(pixel(s, 5, 1), (Bgr{0x80, 0x80, 0x80}));
  EXPECT_EQ(errorOf([&] { load(e, s, ":mmsk.bmp/2,0,0;img.bmp"); }),
            "エラー: 画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
  EXPECT_EQ(errorOf([&] { load(e, s, ":mnone.bmp;img.bmp"); }),
            "ロードエラー: ファイルnone.bmpを開けません。");
}

TEST(ImageLoader, TextPictures) {
  EngineFixture f;
  Engine& e = f.e();
  e.images.spriteFont = {std::string(kDefaultFaceSjis), 20, 20, 20, false, false};
  e.vars.str[3] = platform::utf8ToSjis("あい");
  Surface s;
  load(e, s, ":s#ffffff#ff0000$3");
  // In Shift-JIS the two kana take 4 bytes, and each byte is given half of the 20-pixel font
  // width: 40 pixels. Two colours, each with a colour half and a mask half, make the picture 40 x
  // 2 x 2 = 160 wide.
  const int cw = 4 * 20 / 2;
  ASSERT_EQ(s.picture.width, cw * 2 * 2);
  ASSERT_EQ(s.picture.height, 20);
  EXPECT_EQ(s.transparency, Transparency::Alpha);
  EXPECT_EQ(s.cellCount, 2);
  EXPECT_EQ(s.cellWidth(), cw);
  int covered = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < cw; ++x) {
      // From left to right the columns are white text 0..39, its mask 40..79, red text 80..119 and
      // its mask 120..159.
      const Bgr mask0 = pixel(s, cw + x, y), mask1 = pixel(s, 3 * cw + x, y);
      const Bgr white = pixel(s, x, y), red = pixel(s, 2 * cw + x, y);
      ASSERT_EQ(mask0, mask1);
      const int a = 255 - mask0[0];  // the mask is the coverage, inverted
      covered += a > 0;
      // The colour half is already scaled by the coverage: at coverage 128 the mask holds 127, the
      // white cell 128 in each channel and the red cell {0, 0, 128}.
      ASSERT_EQ(white, (Bgr{uint8_t(a), uint8_t(a), uint8_t(a)})) << x << "," << y;
      ASSERT_EQ(red, (Bgr{0, 0, uint8_t(a)})) << x << "," << y;
    }
  }
  // A blank picture would pass every check in the loop, so some ink is demanded as well.
  EXPECT_GT(covered, 40);

  // The tag is the cache key: a changed variable keeps the old text in the same surface.
  e.vars.str[3] = platform::utf8ToSjis("あいうえ");
  load(e, s, ":s#ffffff#ff0000$3");
  // Read again, the four kana would have made it 320 wide.
  EXPECT_EQ(s.picture.width, cw * 2 * 2);

  EXPECT_EQ(errorOf([&] { load(e, s, ":sabc"); }), "エラー: 画像タグ:sの次は色指定#rrggbbです。");
}

// Picture plug-ins hand back malloc'd blocks: a header with its colour table, then the pixels.
int getPicture(const char* file, long, unsigned int, void** info, void** bits, void*, long) {
  // A nonzero return tells the loader that the plug-in failed; the test uses q.xyz to reach this
  // path.
  if (!std::string_view(file).ends_with("p.xyz")) return 1;
  BmpInfoHeader h;
  h.width = 3;
  h.height = 2;
  h.bitCount = 8;
  h.clrUsed = 2;
  auto* header = static_cast<uint8_t*>(std::calloc(1, 40 + 8));
  // 40 bytes of header and two colours of 4 bytes. The fields are little-endian: size 40, width 3,
  // height 2, one plane, 8 bits a pixel.
  const uint8_t fields[] = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0};
  std::memcpy(header, fields, sizeof fields);
  header[32] = 2;  // colours used
  const uint8_t table[] = {0, 0, 0, 0, 10, 20, 30, 0};
  std::memcpy(header + 40, table, sizeof table);
  // Two rows of 3 one-byte pixels, each padded to 4 bytes. A positive height means the bottom row
  // is stored first.
  auto* pixels = static_cast<uint8_t*>(std::calloc(1, 8));
  pixels[0] = 1;  // bottom row, first pixel: colour 1
  *info = header;
  *bits = pixels;
  return 0;
}

TEST(ImageLoader, PicturePlugins) {
  EngineFixture f;
  Engine& e = f.e();
  // The fake platform supplies the module's export, so the file written below needs no real code
  // in it.
  f.platform.modules["ifxyz.spi"]["GetPicture"] = exportOf(getPicture);
  f.game.write("ifxyz.spi", std::string_view("module"));
  f.game.write("p.xyz", std::string_view("data"));
  f.game.write("q.xyz", std::string_view("data"));
  // Module and extension, split by '|'. The extension is lower case, yet "P.XYZ" below must still
  // reach the plug-in.
  e.images.pluginList.push_back("ifxyz.spi|xyz");
  Surface s;
  load(e, s, "P.XYZ");
  ASSERT_EQ(s.picture.bitCount(), 8);
  EXPECT_EQ(s.picture.width, 3);
  // Row 1 is the bottom row, which the plug-in stored first, so this also checks that the picture
  // is not upside down.
  EXPECT_EQ(s.picture.row(1)[0], 1);
  EXPECT_EQ(s.picture.color(1)[2], 30);
  Surface t;
  EXPECT_EQ(errorOf([&] { load(e, t, "q.xyz"); }), "エラー: ロード失敗!");
  // The failed load of q.xyz went through the same module, and it was not loaded a second time.
  EXPECT_EQ(f.platform.loaded.size(), 1u);  // one slot, loaded once
}

TEST(ImageLoader, FileLogRecordsEachName) {
  EngineFixture f;
  Engine& e = f.e();
  f.game.write("a.bmp", bmpOf(quadrants(2, 2)));
  e.logs.fileLogOn = true;
  Surface s, t;
  load(e, s, ":c;a.bmp");
  load(e, t, "A.BMP");
  // The prefix and the letter case are dropped before a name is recorded, so two different tags
  // for one file leave one entry.
  EXPECT_EQ(e.logs.files.entries.size(), 1u);
  EXPECT_TRUE(e.logs.files.contains("a.bmp"));
}

TEST(ImageCommands, DefineBlockSettings) {
  RunResult r = runScript("",
                          "transmode copy\njpegmode\nspi \"IFJPEG.spi|JPG\"\ntma\ntmadir "
                          "\"Data\\\"\narc \"x.sar|p\\Tsmunarc.dll\"\n");
  ASSERT_EQ(r.status, 0) << r.errorReport;
  const Engine& e = *r.engine;
  EXPECT_EQ(e.images.defaultTransparency, Transparency::Copy);
  EXPECT_TRUE(e.images.jpegMode);
  // Plug-in and archive entries are stored in lower case, while the folder below keeps its
  // capitals and loses its trailing backslash.
  EXPECT_EQ(e.images.pluginList, std::vector<std::string>{"ifjpeg.spi|jpg"});
  EXPECT_TRUE(e.resources.archive.readingOn);
  EXPECT_EQ(e.resources.archive.folder, "Data");
  EXPECT_EQ(e.resources.archivePlugins, std::vector<std::string>{"x.sar|p\\tsmunarc.dll"});

  RunResult bad = runScript("", "transmode rightup\n");
  EXPECT_EQ(bad.errorMessage, "不正な命令\"rightup\"です。");
  std::string many;
  // The 51 entries are identical and still exceed the limit, so duplicates are counted and not
  // merged.
  for (int i = 0; i < 51; ++i) many += "spi \"a|b\"\n";
  EXPECT_EQ(runScript("", many).errorMessage, "SPI設定が多すぎます。");
}

}  // namespace
}  // namespace tesmark::testing

namespace tesmark::testing {
namespace {

// Whole games on the headless runner: the background picture reaches the window.
RunResult runGameWith(const GameFolder& folder, const std::string& define,
                      const std::string& body) {
  // `define` must end each of its lines with a newline, because "game" follows directly; `body`
  // needs none at its end. The script is overwritten on each call, so one folder can serve several
  // runs.
  folder.write("0.txt", "*define\n" + define + "game\n*start\n" + body + "\nend\n");
  return runGameHeadless(folder, "");
}

// Copies by length, so zero bytes inside the picture survive the trip through a string.
std::string raw(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void expectWindowQuadrants(const RunResult& r, int tolerance) {
  const platform::PixelView w = r.headless->windowPicture();
  ASSERT_EQ(w.width, 640);
  // A sample every 7 pixels, 69 rows by 92 columns, touches all four quadrants without comparing
  // the whole window.
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 7) {
      const Bgr want = quadrantColour(x, y, 640, 480);
      for (int c = 0; c < 3; ++c) {
        ASSERT_LE(std::abs(w.row(y)[3 * x + c] - want[c]), tolerance) << x << "," << y;
      }
    }
  }
}

TEST(ImageLoaderGames, BackgroundsFromArchiveAndJpegMode) {
  GameFolder archived;
  archived.write("arc.tma",
                 raw(*buildTmaArchive({bitmapDeltaEntry("bg\\title.bmp", quadrants(640, 480))})),
                 true);
  RunResult a = runGameWith(archived, "tma\n", "bg \"BG/Title.bmp\",1");
  ASSERT_EQ(a.status, 0) << a.errorReport;
  expectWindowQuadrants(a, 0);

  GameFolder jpeg;
  jpeg.write("title.jpg", raw(jpegOf(quadrants(640, 480))), true);
  // The script asks for title.bmp while the folder holds title.jpg, so `bg` itself must go through
  // the JPEG retry.
  RunResult j = runGameWith(jpeg, "jpegmode\n", "bg \"title.bmp\",1");
  ASSERT_EQ(j.status, 0) << j.errorReport;
  expectWindowQuadrants(j, 12);

  GameFolder missing;
  RunResult m = runGameWith(missing, "noloaderror\n", "bg \"title.bmp\",1\nmov %0,1");
  ASSERT_EQ(m.status, 0) << m.errorReport;
  EXPECT_EQ(m.num(0), 1);  // the script went on
  // The same folder without noloaderror: now the missing background ends the run.
  RunResult reported = runGameWith(missing, "", "bg \"title.bmp\",1");
  EXPECT_EQ(reported.status, 1);
  EXPECT_EQ(reported.errorMessage, "ファイルtitle.bmpを開けません。");
}

}  // namespace
}  // namespace tesmark::testing
