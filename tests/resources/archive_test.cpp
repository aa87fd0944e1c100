/*
 * Builds small archives in memory, writes them whole or cut short to a scratch game folder, and
 * checks what lookup and extraction make of them. A lookup normalises the requested name, walks
 * the numbered archives in order and returns an entry that says where its bytes lie; the read and
 * extract functions then open the archive again from that entry alone. An ArchiveSet carries the
 * directories already read from one lookup to the next, so tests that need a fresh view create
 * their own. Plain archives are named by the caller and go through a single extraction call.
 */
#include <gtest/gtest.h>

#include <map>

#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "resources/lzss.h"
#include "resources/scratch_dir.h"

namespace tesmark {
namespace {

using scratch::bytesOf;
using scratch::ScratchDir;
namespace fs = std::filesystem;

std::string str(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

TmaEntryInput file(std::string name, std::string_view content) {
  return storedEntry(std::move(name), bytesOf(content));
}

// Dereferences the builder's result at once, so the entry lists passed here must be ones the
// builder accepts.
std::vector<uint8_t> tma(const std::vector<TmaEntryInput>& entries) {
  return *buildTmaArchive(entries);
}

// What a lookup finds, as the stored bytes of the entry; "" when nothing.
std::string found(ArchiveSet& set, const fs::path& game, std::string_view folder,
                  std::string_view name) {
  // The bytes are taken as stored, without decoding. An entry of size zero would also give "", so
  // the search cases give their entries some content to tell a hit from a miss.
  std::optional<ArchiveEntry> e = archiveLookup(set, game, folder, name);
  if (!e) return "";
  std::optional<std::vector<uint8_t>> bytes = readEntryBytes(*e, e->storedSize);
  return bytes ? str(*bytes) : "(unreadable)";
}

// The characters @ [ ` { sit directly beside the two letter ranges in ASCII and must come through
// unchanged, which pins both ends of the lowering. Lowering works on single bytes, but the
// separator change has to know which bytes are the second half of a Shift-JIS character.
TEST(ArchiveName, NormalisesEveryByte) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"BG/Title.BMP", "bg\\title.bmp"},
      {"bg\\title.bmp", "bg\\title.bmp"},
      {"A-Z@[`{", "a-z@[`{"},
      {"\x83\x41.bmp", "\x83\x61.bmp"},  // a second byte in A-Z is lowered too
      {"\x95\x5C/x", "\x95\x5C\\x"},     // a second byte 0x5C stays
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseArchiveName(c.in), c.out) << c.in;
}

TEST(ArchiveName, SearchListAndFolder) {
  EXPECT_EQ(tmaArchiveName(0), "arc.tma");
  EXPECT_EQ(tmaArchiveName(1), "arc1.tma");
  EXPECT_EQ(tmaArchiveName(9), "arc9.tma");
  // An empty folder adds no leading separator, so the archive is looked for directly in the game
  // folder.
  EXPECT_EQ(tmaArchivePath("", 0), "arc.tma");
  ArchiveSettings settings;
  // The trailing separator is dropped here because tmaArchivePath puts in its own.
  setArchiveFolder(settings, "data\\");
  EXPECT_EQ(settings.folder, "data");
  EXPECT_EQ(tmaArchivePath(settings.folder, 0), "data\\arc.tma");
  setArchiveFolder(settings, "x\\y");
  EXPECT_EQ(settings.folder, "x\\y");
  EXPECT_EQ(lastNamePart("bgm\\theme.wav"), "theme.wav");
  EXPECT_EQ(lastNamePart("theme.wav"), "theme.wav");
  // The last 0x5C belongs to the two-byte character 95 5C, so the name is split only at the
  // separator before it.
  EXPECT_EQ(lastNamePart("a\\\x95\x5C.bmp"), "\x95\x5C.bmp");
  EXPECT_EQ(lastNamePart("a\\"), "");
}

// Each case writes its archives, makes one request and compares the stored bytes found. Only the
// request is normalised: "Bg.bmp" is sought as "bg.bmp", so a stored "Bg.bmp" cannot match. The
// walk stops at the first number that has no archive, which is why several cases fill the gaps
// with archives of no entries.
TEST(ArchiveLookup, SearchOrder) {
  using Archives = std::map<std::string, std::vector<TmaEntryInput>>;
  const struct {
    const char* what;
    Archives archives;  // file path in the game folder -> entries
    std::string folder, request, expected;
  } cases[] = {
      {"a request in any case and separator matches the normalised name",
       {{"arc.tma", {file("bg\\title.bmp", "T")}}}, "", "BG/Title.BMP", "T"},
      {"a stored name with capitals is never found",
       {{"arc.tma", {file("Bg.bmp", "B")}}}, "", "Bg.bmp", ""},
      {"a Shift-JIS second byte is lowered before the comparison",
       {{"arc.tma", {file("\x83\x61.bmp", "K")}}}, "", "\x83\x41.BMP", "K"},
      {"arc2.tma is not searched when arc1.tma is missing",
       {{"arc.tma", {file("a", "0")}}, {"arc2.tma", {file("b", "2")}}}, "", "b", ""},
      {"without arc.tma nothing is found",
       {{"arc1.tma", {file("b", "1")}}}, "", "b", ""},
      {"arc.tma wins over arc3.tma",
       {{"arc.tma", {file("x", "0")}}, {"arc1.tma", {}}, {"arc2.tma", {}},
        {"arc3.tma", {file("x", "3"), file("y", "3y")}}}, "", "x", "0"},
      {"later archives are searched in turn",
       {{"arc.tma", {file("x", "0")}}, {"arc1.tma", {}}, {"arc2.tma", {}},
        {"arc3.tma", {file("x", "3"), file("y", "3y")}}}, "", "y", "3y"},
      {"an archive with no entries is passed over",
       {{"arc.tma", {}}, {"arc1.tma", {file("z", "1")}}}, "", "z", "1"},
      {"arc9.tma is the last",
       {{"arc.tma", {}}, {"arc1.tma", {}}, {"arc2.tma", {}}, {"arc3.tma", {}}, {"arc4.tma", {}},
        {"arc5.tma", {}}, {"arc6.tma", {}}, {"arc7.tma", {}}, {"arc8.tma", {}},
        {"arc9.tma", {file("n", "9")}}}, "", "n", "9"},
      {"the first of two equal names in one archive wins",
       {{"arc.tma", {file("d", "first"), file("d", "second")}}}, "", "d", "first"},
      {"the archive folder holds the archives",
       {{"arc.tma", {file("f", "game")}}, {"data/arc.tma", {file("f", "data")}}}, "data", "f",
       "data"},
      {"archive files match in any case and either separator",
       {{"Data/Sub/ARC.TMA", {file("f", "deep")}}}, "data\\sub", "f", "deep"},
      {"a request longer than 255 bytes matches nothing",
       {{"arc.tma", {file(std::string(256, 'a'), "long")}}}, "", std::string(256, 'a'), ""},
      {"an overlong stored name is skipped, the next entry still found",
       {{"arc.tma", {file(std::string(300, 'a'), "long"), file("b", "B")}}}, "", "b", "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder and a new set for each case keep files and cached directories of one case out
    // of the next.
    ScratchDir game;
    for (const auto& [path, entries] : c.archives) game.write(path, tma(entries));
    ArchiveSet set;
    EXPECT_EQ(found(set, game.path(), c.folder, c.request), c.expected);
  }
}

TEST(ArchiveLookup, ResultDescribesTheEntry) {
  ScratchDir game;
  const std::vector<uint8_t> data = bytesOf("lzss entry data, lzss entry data, lzss entry data");
  const std::vector<TmaEntryInput> entries = {file("a.txt", "stored"), lzssEntry("b.txt", data)};
  const fs::path archive = game.write("arc.tma", tma(entries));
  ArchiveSet set;
  // The stored size is the length of the compressed bytes, the original size that of the text
  // before compression. The offset counts from the start of the archive file: 6 + 19 + 19 + 6 = 50
  // for the second entry.
  std::optional<ArchiveEntry> e = archiveLookup(set, game.path(), "", "B.TXT");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, kEntryLzss);
  EXPECT_EQ(e->storedSize, entries[1].data.size());
  EXPECT_EQ(e->originalSize, data.size());
  EXPECT_EQ(e->archivePath, archive);
  // The data base counts the header and both directory entries; "stored" comes first.
  EXPECT_EQ(e->offset, 6 + (6 + 13) + (6 + 13) + 6u);
  EXPECT_EQ(readLzssEntry(*e), data);
}

// Entries read before the damage stay usable. Keeping 45 bytes leaves the five letters of "three"
// without their terminator; keeping 48 leaves the terminator and two of the 13 bytes after it. The
// whole directory ends at 59 and the data take three bytes more, so the last case keeps 60 bytes:
// the directory is intact and all names are found although two data bytes are gone.
TEST(ArchiveLookup, DamagedDirectoriesEndTheSearch) {
  const std::vector<uint8_t> good = tma({file("one", "1"), file("two", "2"), file("three", "3")});
  // Each entry takes its name, its terminator and 13 bytes: the third starts at 40.
  const struct {
    const char* what;
    size_t keep;
    std::vector<std::string> foundNames;
  } cases[] = {
      {"cut inside the header", 4, {}},
      {"cut inside the third entry", 45, {"one", "two"}},
      {"cut inside the third entry's numbers", 6 + 2 * 17 + 8, {"one", "two"}},
      {"cut after the directory, inside the data", good.size() - 2, {"one", "two", "three"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir game;
    game.write("arc.tma", std::span(good).first(c.keep));
    // A second archive that is in order shows whether the search moved on after the first.
    game.write("arc1.tma", tma({file("later", "L")}));
    ArchiveSet set;
    for (const char* name : {"one", "two", "three"}) {
      const bool expected = std::count(c.foundNames.begin(), c.foundNames.end(), name) > 0;
      EXPECT_EQ(archiveLookup(set, game.path(), "", name).has_value(), expected) << name;
    }
    // A directory that is complete lets the search go on; a damaged one ends it.
    EXPECT_EQ(archiveLookup(set, game.path(), "", "later").has_value(), c.foundNames.size() == 3);
  }
}

TEST(ArchiveLookup, AbsurdCountsAndOffsetsStayInsideTheFile) {
  std::vector<uint8_t> bytes = tma({file("a", "AAAA"), file("b", "BBBB")});
  bytes[0] = 0xFF;  // 65535 entries claimed, two present
  bytes[1] = 0xFF;
  // The directory reports the count as claimed, while `entries` holds just those that could be
  // read.
  ArchiveDirectory dir = parseArchiveDirectory(bytes, ArchiveFormat::Tma);
  EXPECT_EQ(dir.count, 65535);
  EXPECT_FALSE(dir.complete);
  // The data bytes read as further entries until the file ends.
  EXPECT_LE(dir.entries.size(), 3u);

  ScratchDir game;
  std::vector<TmaEntryInput> entries = {file("past", "xyz"), file("across", "xyz")};
  std::vector<uint8_t> archive = tma(entries);
  const size_t size = archive.size();
  game.write("arc.tma", archive);
  ArchiveSet set;
  std::optional<ArchiveEntry> past = archiveLookup(set, game.path(), "", "past");
  std::optional<ArchiveEntry> across = archiveLookup(set, game.path(), "", "across");
  ASSERT_TRUE(past && across);
  // The entries are altered after the lookup, so the reading functions get numbers that no longer
  // agree with the file. "past" begins 100 bytes behind its end, "across" two bytes before it, and
  // both claim 4294967295 bytes.
  past->offset = size + 100;
  past->storedSize = past->originalSize = 0xFFFFFFFF;
  across->offset = size - 2;
  across->storedSize = across->originalSize = 0xFFFFFFFF;
  // Nothing left to read gives an empty result, not a failure.
  EXPECT_EQ(readEntryBytes(*past, past->storedSize), std::vector<uint8_t>{});
  // "across" is the last entry, so the file's final two bytes are the "yz" of its "xyz".
  EXPECT_EQ(str(*readEntryBytes(*across, across->storedSize)), "yz");
  EXPECT_EQ(readLzssEntry(*past), std::vector<uint8_t>{});
  EXPECT_FALSE(readBitmapDeltaEntry(*past));  // nothing left: the header reads as 65535 x 65535
  // A short read still counts as extracted, and the output holds the bytes that were there.
  EXPECT_EQ(extractTmaEntry(*across, game.path() / "out"), ExtractResult::Extracted);
  EXPECT_EQ(str(game.read("out")), "yz");
}

// The set keeps the directories of one folder at a time. The second lookup succeeds with the
// archive deleted because a lookup needs only the cached directory; asking for "data" replaces
// that cache, so the last lookup goes back to the disk and finds no arc.tma.
TEST(ArchiveLookup, DirectoriesAreReadOnceForAFolder) {
  ScratchDir game;
  game.write("arc.tma", tma({file("a", "A")}));
  game.write("data/arc.tma", tma({file("a", "D")}));
  ArchiveSet set;
  EXPECT_TRUE(archiveLookup(set, game.path(), "", "a"));
  fs::remove(game.path() / "arc.tma");
  EXPECT_TRUE(archiveLookup(set, game.path(), "", "a"));  // from the cached directory
  EXPECT_EQ(found(set, game.path(), "data", "a"), "D");    // another folder is read afresh
  EXPECT_FALSE(archiveLookup(set, game.path(), "", "a"));  // and so is the first one again
}

// Stored and LZSS entries give their full content, an entry of kind 7 gives an empty file, and a
// bitmap delta entry is only reported as such: no file is written, and the caller decodes it with
// readBitmapDeltaEntry.
TEST(ArchiveEntryData, ExtractionByKind) {
  ScratchDir game;
  const std::vector<uint8_t> text = bytesOf("Some text that is long enough to hold repeats. Some text.");
  TmaEntryInput shortened = lzssEntry("short.txt", text);
  shortened.originalSize = 10;  // the file form decodes the whole stream regardless
  TmaEntryInput unknown = file("unknown.bin", "payload");
  unknown.kind = 7;
  const Picture24 picture = Picture24::blank(4, 4);
  game.write("arc.tma", tma({file("stored.txt", "stored bytes"), file("empty.txt", ""),
                             lzssEntry("packed.txt", text), shortened, unknown,
                             bitmapDeltaEntry("pic.bmp", picture)}));
  ArchiveSet set;
  // Dereferences the lookup directly, so it may be asked only for names put in the archive above.
  auto entry = [&](std::string_view name) { return *archiveLookup(set, game.path(), "", name); };
  const struct {
    const char* name;
    ExtractResult result;
    std::optional<std::string> content;
  } cases[] = {
      {"stored.txt", ExtractResult::Extracted, "stored bytes"},
      {"empty.txt", ExtractResult::Extracted, ""},
      {"packed.txt", ExtractResult::Extracted, str(text)},
      {"short.txt", ExtractResult::Extracted, str(text)},
      {"unknown.bin", ExtractResult::Extracted, ""},
      {"pic.bmp", ExtractResult::BitmapDelta, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = game.path() / "tmp" / c.name;
    // The folder has to exist beforehand; extraction does not create it, as the OutputFailed check
    // at the end shows.
    fs::create_directories(out.parent_path());
    EXPECT_EQ(extractTmaEntry(entry(c.name), out), c.result);
    EXPECT_EQ(fs::exists(out), c.content.has_value());
    if (c.content) {
      EXPECT_EQ(str(game.read(out)), *c.content);
    }
  }
  // The memory form stops at the original size.
  EXPECT_EQ(str(*readLzssEntry(entry("short.txt"))), str(text).substr(0, 10));
  EXPECT_EQ(readBitmapDeltaEntry(entry("pic.bmp")), picture);

  ArchiveEntry gone = entry("stored.txt");
  // Only the path is changed, so the failure comes from opening the archive and not from the
  // lookup.
  gone.archivePath = game.path() / "missing.tma";
  EXPECT_EQ(extractTmaEntry(gone, game.path() / "x"), ExtractResult::ArchiveUnreadable);
  EXPECT_EQ(extractTmaEntry(entry("stored.txt"), game.path() / "no" / "such" / "dir"),
            ExtractResult::OutputFailed);
}

TEST(ArchiveEntryData, BitmapDeltaEntryCutShortAtTheEndOfTheFile) {
  ScratchDir game;
  Picture24 picture = Picture24::blank(9, 5);
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i * 37);
  std::vector<uint8_t> archive = tma({bitmapDeltaEntry("pic.bmp", picture)});
  // The picture is the only entry, so the ten bytes come off the end of its data. The directory
  // and the picture's width and height lie before them, which is why the lookup and the decoded
  // size still hold.
  archive.resize(archive.size() - 10);
  game.write("arc.tma", archive);
  ArchiveSet set;
  std::optional<ArchiveEntry> e = archiveLookup(set, game.path(), "", "pic.bmp");
  ASSERT_TRUE(e);
  std::optional<Picture24> decoded = readBitmapDeltaEntry(*e);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 9);
  EXPECT_EQ(decoded->height, 5);
  EXPECT_NE(*decoded, picture);
}

// Extraction puts the entry into the temp folder under the last part of its name, without the
// folders before it. Request and archive name both match in any case.
TEST(PlainArchive, Extraction) {
  ScratchDir game;
  ScratchDir temp;
  std::vector<PlainEntryInput> entries = {{"bgm\\theme.wav", bytesOf("RIFF")},
                                          {"se.wav", bytesOf("")},
                                          {"x\\..", bytesOf("dots")}};
  const std::vector<uint8_t> archive = *buildPlainArchive(entries);
  game.write("data.sar", archive);
  game.write("cut.sar", std::span(archive).first(6 + 14 + 10));  // inside the second entry
  ArchiveSet set;
  auto extract = [&](std::string_view archiveName, std::string_view name) {
    return extractPlainEntry(set, game.path(), archiveName, name, temp.path());
  };

  PlainExtraction theme = extract("data.sar", "BGM/Theme.WAV");
  ASSERT_EQ(theme.result, PlainResult::Extracted);
  EXPECT_EQ(theme.outputFile, temp.path() / "theme.wav");
  EXPECT_EQ(str(temp.read("theme.wav")), "RIFF");
  EXPECT_EQ(extract("DATA.SAR", "se.wav").result, PlainResult::Extracted);
  EXPECT_EQ(temp.read("se.wav").size(), 0u);

  EXPECT_EQ(extract("data.sar", "nothing.wav").result, PlainResult::NotFound);
  EXPECT_EQ(extract("missing.sar", "se.wav").result, PlainResult::NotFound);
  // The entry exists, but its last name part is "..", which names a folder and not a file, so it
  // is treated as not found.
  EXPECT_EQ(extract("data.sar", "x\\..").result, PlainResult::NotFound);
  // The first entry lies before the cut and is reached before the damage matters. For "se.wav" the
  // directory breaks off, and the result is Damaged because the name can no longer be ruled out.
  EXPECT_EQ(extract("cut.sar", "bgm\\theme.wav").result, PlainResult::Extracted);
  EXPECT_EQ(extract("cut.sar", "se.wav").result, PlainResult::Damaged);
  EXPECT_EQ(extractPlainEntry(set, game.path(), "data.sar", "se.wav", temp.path() / "none").result,
            PlainResult::OutputFailed);

  ArchiveDirectory dir = parseArchiveDirectory(archive, ArchiveFormat::Plain);
  ASSERT_TRUE(dir.complete);
  ASSERT_EQ(dir.entries.size(), 3u);
  EXPECT_EQ(dir.entries[0].name, "bgm\\theme.wav");
  EXPECT_EQ(dir.entries[0].storedSize, 4u);
  // Offsets in a parsed directory count from the start of the data: "se.wav" follows the four
  // bytes of "RIFF". The entry from archiveLookup counts from the start of the file instead.
  EXPECT_EQ(dir.entries[1].offset, 4u);
}

}  // namespace
}  // namespace tesmark
