// The authors' tool end to end: what `tmarc` packs, the engine's reader finds and decodes, and
// what it unpacks matches what went in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/bmp_file.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "resources/scratch_dir.h"

namespace tesmark {
namespace {

using scratch::bytesOf;
using scratch::ScratchDir;
namespace fs = std::filesystem;

// Runs the tmarc program through the shell, checks its archives with the engine's own readers,
// then unpacks them and compares the files with the sources. Pictures come from testPicture and
// travel through writeBmp24 and readBmp24. The tests that need the program skip themselves when it
// has not been built; the picture test at the end calls the reader directly.
const fs::path kTool = fs::path(TESMARK_BINARY_DIR) / "tmarc";

// Returns the raw status from std::system, so 0 means success, but other values are not the plain
// exit code. Arguments are pasted in unquoted, so a path with a space would split in two; error
// output is dropped.
int tmarc(const std::string& arguments) {
  return std::system((kTool.string() + " " + arguments + " 2>/dev/null").c_str());
}

// At 33 pixels a row has 99 colour bytes, which BMP pads to 100, so the padding is exercised too.
// Values wrap at 256: x = 60 in row 0 gives 300, stored as 44.
Picture24 testPicture() {
  Picture24 p = Picture24::blank(33, 7);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width * 3; ++x) p.row(y)[x] = static_cast<uint8_t>(x * 5 + y * 17);
  }
  return p;
}

TEST(Tmarc, PacksWhatTheEngineReadsAndUnpacksWhatWentIn) {
  if (!fs::exists(kTool)) GTEST_SKIP() << "tmarc not built";
  ScratchDir dir;
  const fs::path src = dir.path() / "src";
  const Picture24 picture = testPicture();
  fs::create_directories(src / "BG");
  ASSERT_TRUE(platform::writeBmp24((src / "BG" / "Title.bmp").string(), picture.view()));
  std::string text;
  // Fifty copies of a 19-byte phrase make 950 highly repetitive bytes, and the entry is expected
  // to be LZSS.
  for (int i = 0; i < 50; ++i) text += "text that repeats, ";
  dir.write("src/bgm/Theme.txt", text);
  dir.write("src/photo.JPG", "not really a JPEG, stored all the same");
  const fs::path game = dir.path() / "game";
  fs::create_directories(game);

  // -C sets the folder that the listed names are relative to, so the entry names begin at BG, bgm
  // and photo.JPG, without src.
  ASSERT_EQ(tmarc("create -C " + src.string() + " " + (game / "arc.tma").string() +
                  " BG bgm photo.JPG"), 0);
  ArchiveSet set;
  // Each lookup differs from the source file in case, and one in its slash as well, and must still
  // match.
  std::optional<ArchiveEntry> bmp = archiveLookup(set, game, "", "bg/TITLE.bmp");
  std::optional<ArchiveEntry> txt = archiveLookup(set, game, "", "BGM\\theme.txt");
  std::optional<ArchiveEntry> jpg = archiveLookup(set, game, "", "photo.jpg");
  ASSERT_TRUE(bmp && txt && jpg);
  EXPECT_EQ(bmp->kind, kEntryBitmapDelta);
  EXPECT_EQ(readBitmapDeltaEntry(*bmp), picture);
  EXPECT_EQ(txt->kind, kEntryLzss);
  EXPECT_EQ(readLzssEntry(*txt), bytesOf(text));
  EXPECT_EQ(jpg->kind, kEntryStored);

  const fs::path out = dir.path() / "out";
  ASSERT_EQ(tmarc("extract -C " + out.string() + " " + (game / "arc.tma").string()), 0);
  // Extracted names are in lower case, so BG/Title.bmp comes back as bg/title.bmp.
  EXPECT_EQ(readBmp24(dir.read("out/bg/title.bmp")), picture);
  EXPECT_EQ(dir.read("out/bgm/theme.txt"), bytesOf(text));
  EXPECT_EQ(dir.read("out/photo.jpg"), dir.read("src/photo.JPG"));

  ASSERT_EQ(tmarc("create --plain -C " + src.string() + " " + (game / "data.sar").string() + " bgm"), 0);
  // The plain format has its own reader, which extracts below out and reports the path it wrote.
  PlainExtraction plain = extractPlainEntry(set, game, "data.sar", "bgm/theme.txt", out);
  ASSERT_EQ(plain.result, PlainResult::Extracted);
  EXPECT_EQ(dir.read(plain.outputFile), bytesOf(text));
}

TEST(Tmarc, ExtractsNothingOutsideItsFolder) {
  if (!fs::exists(kTool)) GTEST_SKIP() << "tmarc not built";
  ScratchDir dir;
  // Extracted into out, the first name would land beside that folder as escaped.txt. This entry
  // makes the run fail, yet the one after it is still written.
  dir.write("evil.tma", *buildTmaArchive({storedEntry("..\\escaped.txt", bytesOf("x")),
                                          storedEntry("fine.txt", bytesOf("y"))}));
  EXPECT_NE(tmarc("extract -C " + (dir.path() / "out").string() + " " +
                  (dir.path() / "evil.tma").string()), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "escaped.txt"));
  EXPECT_EQ(dir.read("out/fine.txt"), bytesOf("y"));
}

}  // namespace
}  // namespace tesmark

namespace tesmark {
namespace {

// The tools read pictures with the engine's BMP reader, and take only what the engine would
// show unchanged: whole, uncompressed 24-bit files.
TEST(Tmarc, ReadsWhole24BitPicturesOnly) {
  ScratchDir dir;
  const Picture24 picture = testPicture();
  ASSERT_TRUE(platform::writeBmp24((dir.path() / "p.bmp").string(), picture.view()));
  const std::vector<uint8_t> file = dir.read("p.bmp");
  EXPECT_EQ(readBmp24(file), picture);

  // Top-down: the same picture with a negative height and its rows in reading order.
  std::vector<uint8_t> topDown(file.begin(), file.begin() + 54);
  const int32_t negative = -picture.height;
  // The height sits at byte 22 of the 54 header bytes; memcpy puts -7 over the 7 there without
  // needing an aligned address.
  std::memcpy(topDown.data() + 22, &negative, 4);
  // Whole strides are added, so the row padding goes in too.
  for (int y = 0; y < picture.height; ++y) topDown.insert(topDown.end(), picture.row(y), picture.row(y) + picture.stride);
  EXPECT_EQ(readBmp24(topDown), picture);

  // Alters one byte in a fresh copy, so each rejection below has a single cause. Byte 28 begins
  // the bits per pixel and byte 30 the compression method.
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> f = file;
    f[at] = value;
    return f;
  };
  EXPECT_EQ(readBmp24(changed(0, 'X')), std::nullopt) << "not a BMP";
  EXPECT_EQ(readBmp24(changed(28, 8)), std::nullopt) << "8 bits per pixel";
  EXPECT_EQ(readBmp24(changed(30, 1)), std::nullopt) << "compressed";
  // With 100-byte rows the last byte is only padding, and its loss is still refused.
  EXPECT_EQ(readBmp24(std::span(file).first(file.size() - 1)), std::nullopt) << "cut short";
  EXPECT_EQ(readBmp24(std::span(file).first(40)), std::nullopt) << "no headers";
}

}  // namespace
}  // namespace tesmark
