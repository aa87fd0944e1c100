// The TMA archives arc.tma, arc1.tma ... arc9.tma beside the game (or in the `tmadir` folder),
// the plain archive read on behalf of an archive plug-in setting, the normalised name both
// compare by, and the readers of an entry's data.
//
// Both formats: a 2-byte entry count, a 4-byte data base, then the directory entries, all
// numbers big-endian. A TMA entry is a zero-terminated name, a kind byte, the offset from the
// data base, the stored size and the original size; a plain entry has only the name, the
// offset and the size. Stored names are in normalised form, so a request matches only after
// normalising it the same way.
//
// Directories are read once into an ArchiveSet that the caller owns and looked up by hash
// afterwards; the archive files are opened again only to read an entry's data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/bitmap_delta.h"

namespace tesmark {

// Entry kinds. Every kind above 2 is read like 2 by the image loader and extracts to an empty
// file, so kinds are kept as bytes.
inline constexpr uint8_t kEntryStored = 0;
inline constexpr uint8_t kEntryBitmapDelta = 1;
inline constexpr uint8_t kEntryLzss = 2;

inline constexpr size_t kMaxArchiveName = 255;  // bytes before the terminator
inline constexpr int kTmaArchiveCount = 10;

// `/` becomes `\` and A-Z become a-z, byte by byte, second bytes of Shift-JIS characters
// included; every other byte stays.
std::string normaliseArchiveName(std::string_view name);

// "arc.tma" for index 0, "arc1.tma" ... "arc9.tma" for 1 to 9.
std::string tmaArchiveName(int index);
// The name opened for archive `index`: the folder, `\` and the archive name, or the archive
// name alone when the folder is empty.
std::string tmaArchivePath(std::string_view folder, int index);

// The reader settings: `tma` switches reading on, `tmadir` sets the folder.
struct ArchiveSettings {
  bool readingOn = false;
  std::string folder;  // Shift-JIS, without a trailing `\`
};
// What `tmadir` stores: its argument with one trailing `\` removed.
void setArchiveFolder(ArchiveSettings& settings, std::string_view folder);

enum class ArchiveFormat { Tma, Plain };

struct DirectoryEntry {
  std::string name;       // as stored; an overlong name keeps its first 256 bytes
  bool overlong = false;  // more than 255 bytes: matches no request
  uint8_t kind = kEntryStored;  // plain archives: always stored
  uint32_t offset = 0;          // from the data base
  uint32_t storedSize = 0;
  uint32_t originalSize = 0;    // plain archives: the size
};

struct ArchiveDirectory {
  uint16_t count = 0;  // as the header says
  uint32_t dataBase = 0;
  std::vector<DirectoryEntry> entries;  // in file order, as far as the file holds them
  bool complete = false;  // false when the file ends inside the header or an entry
};

// Reads a directory from the bytes of a whole archive file, or from the file itself (nullopt
// when it cannot be opened). Only the directory is read; where the entries point is not checked.
ArchiveDirectory parseArchiveDirectory(std::span<const uint8_t> file, ArchiveFormat format);
std::optional<ArchiveDirectory> readArchiveDirectory(const std::filesystem::path& file,
                                                     ArchiveFormat format);

// The result of a lookup.
struct ArchiveEntry {
  uint8_t kind = kEntryStored;
  uint64_t offset = 0;  // absolute: data base + entry offset
  uint32_t storedSize = 0;
  uint32_t originalSize = 0;
  std::filesystem::path archivePath;  // the archive file as it was opened
};

// The first entry of each name, over one or more directories searched in order.
struct ArchiveIndex {
  struct Slot {
    uint32_t archive;  // index into `archives`
    uint8_t kind;
    uint64_t offset;
    uint32_t storedSize;
    uint32_t originalSize;
  };
  std::vector<std::filesystem::path> archives;
  std::unordered_map<std::string, Slot> names;  // normalised name -> first entry
  bool complete = true;  // false when the last directory added ends early

  // Adds the entries of `directory` that no earlier directory (or entry) has claimed.
  void add(const std::filesystem::path& archive, const ArchiveDirectory& directory);
  std::optional<ArchiveEntry> find(std::string_view normalisedName) const;
};

// Directories read so far, owned by the caller (the engine keeps one for the run). A lookup
// with another game folder or archive folder than the cached one reads the archives again.
struct ArchiveSet {
  std::filesystem::path gameDir;
  bool tmaLoaded = false;
  std::string tmaFolder;
  ArchiveIndex tma;  // arc.tma onwards, up to the first archive missing or damaged
  std::map<std::string, std::optional<ArchiveIndex>> plain;  // by archive name; nullopt: missing

  void clear();
};

// The archive lookup: the first TMA entry named `name` (Shift-JIS, either separator, any case),
// searching arc.tma, arc1.tma ... in `folder` relative to `gameDir` (an empty folder is the
// game folder). The search stops at the first archive that is missing or whose directory ends
// early, so a later archive is not searched then. nullopt: not found.
std::optional<ArchiveEntry> archiveLookup(ArchiveSet& set, const std::filesystem::path& gameDir,
                                          std::string_view folder, std::string_view name);

// Up to `count` bytes of the entry's data from its offset (fewer where the file ends).
// nullopt when the archive cannot be opened.
std::optional<std::vector<uint8_t>> readEntryBytes(const ArchiveEntry& entry, uint64_t count);
// An LZSS entry decoded into memory: at most the original size, less when it is truncated.
std::optional<std::vector<uint8_t>> readLzssEntry(const ArchiveEntry& entry);
// A bitmap delta entry decoded; the stream may run on past the entry to the end of the file.
std::optional<Picture24> readBitmapDeltaEntry(const ArchiveEntry& entry);

enum class ExtractResult {
  Extracted,          // the file holds the entry (empty for a kind the engine does not know)
  ArchiveUnreadable,  // the archive file could not be opened
  OutputFailed,       // the output file could not be written
  BitmapDelta,        // kind 1 decodes only to a picture; nothing was written
};
// Writes the entry into `outputFile` (whole or not at all): kind 0 copies the original size,
// kind 2 decodes the LZSS stream of the stored size, other kinds give an empty file.
ExtractResult extractTmaEntry(const ArchiveEntry& entry, const std::filesystem::path& outputFile);

// The plain archive lookup: the entry named `name` in the plain archive `archiveName`
// (Shift-JIS, relative to `gameDir`), whose directory is read once into `set`. nullopt: not
// found; `damaged` then tells whether the directory ended before a match.
std::optional<ArchiveEntry> plainArchiveLookup(ArchiveSet& set, const std::filesystem::path& gameDir,
                                               std::string_view archiveName, std::string_view name,
                                               bool* damaged = nullptr);

enum class PlainResult { Extracted, NotFound, Damaged, OutputFailed };
struct PlainExtraction {
  PlainResult result = PlainResult::NotFound;
  std::filesystem::path outputFile;  // when extracted
};
// Plain archive extraction: looks `name` up in the plain archive `archiveName` (Shift-JIS,
// relative to `gameDir`) and copies the entry into `outputFolder`, under the part of the
// normalised name after its last `\`, in its UTF-8 spelling. Damaged: the directory ended
// before a match. A name whose last part is empty, "." or ".." is not found.
PlainExtraction extractPlainEntry(ArchiveSet& set, const std::filesystem::path& gameDir,
                                  std::string_view archiveName, std::string_view name,
                                  const std::filesystem::path& outputFolder);

// The part of a Shift-JIS name after its last `\` (a `\` that is the second byte of a
// double-byte character does not count), or the whole name.
std::string_view lastNamePart(std::string_view sjisName);

}  // namespace tesmark
