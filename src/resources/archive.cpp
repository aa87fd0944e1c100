/*
 * Reads the directories of TMA and plain archives, indexes them by normalised name and fetches or
 * extracts single entries. One template parser serves both memory and files through a small byte
 * source. Lookups fill the caller's ArchiveSet on first use and answer from it later, so changes
 * to an archive's directory on disk go unnoticed until the set is cleared or another folder is
 * asked for. The ArchiveEntry they return carries an absolute offset and the archive path, from
 * which the read and extract functions open the file afresh.
 */
#include "resources/archive.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <system_error>

#include "platform/file_write.h"
#include "platform/platform.h"
#include "platform/shift_jis.h"
#include "resources/game_files.h"
#include "resources/lzss.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

// Feeds parseDirectory from memory. It shares the get() contract with FileSource: false at the
// end, with `c` left untouched.
struct SpanSource {
  const uint8_t* p;
  const uint8_t* end;
  bool get(uint8_t& c) {
    if (p == end) return false;
    c = *p++;
    return true;
  }
};

// A file read in blocks, byte by byte.
struct FileSource {
  // Keeps only a reference, so the stream must outlive this source.
  explicit FileSource(std::ifstream& file) : in(file) {}
  std::ifstream& in;
  char buffer[65536];
  size_t pos = 0;
  size_t size = 0;
  bool get(uint8_t& c) {
    // Refills once the block is used up. A short last block leaves the stream in a failed state,
    // so the refill after it stops at the stream test instead of reading again.
    if (pos == size) {
      if (!in) return false;
      in.read(buffer, sizeof buffer);
      size = static_cast<size_t>(in.gcount());
      pos = 0;
      if (size == 0) return false;
    }
    c = static_cast<uint8_t>(buffer[pos++]);
    return true;
  }
};

// Reads the most significant byte first: 00 00 01 02 gives 258. On failure `value` holds only the
// bytes read so far.
template <typename Source>
bool readBigEndian(Source& src, int bytes, uint32_t& value) {
  value = 0;
  for (int i = 0; i < bytes; ++i) {
    uint8_t c;
    if (!src.get(c)) return false;
    value = (value << 8) | c;
  }
  return true;
}

// Each early return hands back the entries finished so far with `complete` still false; an entry
// cut off midway is dropped.
template <typename Source>
ArchiveDirectory parseDirectory(Source& src, ArchiveFormat format) {
  ArchiveDirectory dir;
  uint32_t count;
  if (!readBigEndian(src, 2, count) || !readBigEndian(src, 4, dir.dataBase)) return dir;
  dir.count = static_cast<uint16_t>(count);
  // The count is not trusted for the allocation: the entries are there only if the file is.
  dir.entries.reserve(std::min<uint32_t>(count, 1024));
  for (uint32_t i = 0; i < count; ++i) {
    DirectoryEntry e;
    for (;;) {
      uint8_t c;
      if (!src.get(c)) return dir;
      if (c == 0) break;
      // Keeps at most 256 bytes, one more than allowed, so that the size alone marks the name as
      // overlong. Further bytes are still consumed up to the terminator, or the numbers after it
      // would be read from the wrong place.
      if (e.name.size() <= kMaxArchiveName) e.name += static_cast<char>(c);
    }
    e.overlong = e.name.size() > kMaxArchiveName;
    uint32_t kind = kEntryStored;
    // Plain entries have no kind byte; reading one there would shift the rest of the directory.
    if (format == ArchiveFormat::Tma && !readBigEndian(src, 1, kind)) return dir;
    e.kind = static_cast<uint8_t>(kind);
    if (!readBigEndian(src, 4, e.offset) || !readBigEndian(src, 4, e.storedSize)) return dir;
    if (format == ArchiveFormat::Tma) {
      if (!readBigEndian(src, 4, e.originalSize)) return dir;
    } else {
      e.originalSize = e.storedSize;
    }
    dir.entries.push_back(std::move(e));
  }
  dir.complete = true;
  return dir;
}

// A request as the directories store it; nullopt for a name too long to be stored.
std::optional<std::string> normalisedRequest(std::string_view name) {
  // A stored name ends at its first zero byte, so a request is cut there too before its length is
  // checked.
  name = name.substr(0, name.find('\0'));
  if (name.size() > kMaxArchiveName) return std::nullopt;
  return normaliseArchiveName(name);
}

// nullopt means the directory could not be read at all; a truncated one still gives an index, with
// `complete` false.
std::optional<ArchiveIndex> loadIndex(const fs::path& file, ArchiveFormat format) {
  std::optional<ArchiveDirectory> dir = readArchiveDirectory(file, format);
  if (!dir) return std::nullopt;
  ArchiveIndex index;
  index.add(file, *dir);
  return index;
}

// Opens the archive at the entry's data. The size of the rest of the file bounds every read.
struct EntryFile {
  std::ifstream in;
  uint64_t available = 0;  // bytes from the entry's offset to the end of the file
};

// An offset beyond the end still succeeds, with nothing available, so the caller gets empty data
// rather than a failure.
std::optional<EntryFile> openEntry(const fs::path& archive, uint64_t offset) {
  EntryFile f;
  std::error_code ec;
  const uint64_t size = fs::file_size(archive, ec);
  if (ec) return std::nullopt;
  f.in.open(archive, std::ios::binary);
  if (!f.in) return std::nullopt;
  // An offset past the end leaves nothing to read.
  f.available = offset < size ? size - offset : 0;
  f.in.seekg(static_cast<std::streamoff>(std::min(offset, size)));
  if (!f.in) return std::nullopt;
  return f;
}

// The allocation is capped by what the file really holds, so a huge size field in a small archive
// costs no memory. The final resize drops whatever a short read left unfilled.
std::vector<uint8_t> readUpTo(EntryFile& f, uint64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(count, f.available)));
  f.in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(f.in.gcount()));
  return bytes;
}

// Copies up to `count` bytes between streams in blocks.
void copyBytes(std::istream& in, uint64_t count, std::ostream& out) {
  char buffer[65536];
  while (count > 0 && in) {
    in.read(buffer, static_cast<std::streamsize>(std::min<uint64_t>(count, sizeof buffer)));
    const auto got = in.gcount();
    if (got <= 0) break;
    out.write(buffer, got);
    count -= static_cast<uint64_t>(got);
  }
}

// The cache belongs to one game folder.
void useGameDir(ArchiveSet& set, const fs::path& gameDir) {
  // Cached indexes are keyed by names relative to the game folder, so they mean nothing under
  // another one.
  if (set.gameDir != gameDir) {
    set.clear();
    set.gameDir = gameDir;
  }
}

}  // namespace

std::string normaliseArchiveName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '/') {
      c = '\\';
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 0x20);
    }
  }
  return out;
}

std::string tmaArchiveName(int index) {
  return index == 0 ? std::string("arc.tma") : "arc" + std::to_string(index) + ".tma";
}

std::string tmaArchivePath(std::string_view folder, int index) {
  if (folder.empty()) return tmaArchiveName(index);
  return std::string(folder) + "\\" + tmaArchiveName(index);
}

void setArchiveFolder(ArchiveSettings& settings, std::string_view folder) {
  if (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  settings.folder = std::string(folder);
}

ArchiveDirectory parseArchiveDirectory(std::span<const uint8_t> file, ArchiveFormat format) {
  SpanSource src{file.data(), file.data() + file.size()};
  return parseDirectory(src, format);
}

std::optional<ArchiveDirectory> readArchiveDirectory(const fs::path& file, ArchiveFormat format) {
  // A FIFO would block the open and a folder throw from the read: only regular files.
  if (!platform::isRegularFile(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // On the heap because the source carries a 64 KB buffer.
  auto src = std::make_unique<FileSource>(in);
  return parseDirectory(*src, format);
}

// Can be called for several archives in turn; their order decides which one wins a shared name.
void ArchiveIndex::add(const fs::path& archive, const ArchiveDirectory& directory) {
  const auto number = static_cast<uint32_t>(archives.size());
  archives.push_back(archive);
  for (const DirectoryEntry& e : directory.entries) {
    if (e.overlong) continue;
    // try_emplace leaves an existing name alone, which is what makes the first entry win. The
    // offset is summed in 64 bits because two 32-bit values can exceed 32 bits.
    names.try_emplace(e.name, Slot{number, e.kind, uint64_t{directory.dataBase} + e.offset,
                                   e.storedSize, e.originalSize});
  }
  complete = directory.complete;
}

std::optional<ArchiveEntry> ArchiveIndex::find(std::string_view normalisedName) const {
  auto it = names.find(std::string(normalisedName));
  if (it == names.end()) return std::nullopt;
  const Slot& s = it->second;
  return ArchiveEntry{s.kind, s.offset, s.storedSize, s.originalSize, archives[s.archive]};
}

// Leaves `gameDir` as it is; useGameDir sets it right after clearing.
void ArchiveSet::clear() {
  tmaLoaded = false;
  tmaFolder.clear();
  tma = {};
  plain.clear();
}

std::optional<ArchiveEntry> archiveLookup(ArchiveSet& set, const fs::path& gameDir,
                                          std::string_view folder, std::string_view name) {
  useGameDir(set, gameDir);
  // The TMA index holds one archive folder at a time, so alternating between two folders rereads
  // the directories on each switch.
  if (!set.tmaLoaded || set.tmaFolder != folder) {
    set.tma = {};
    for (int i = 0; i < kTmaArchiveCount; ++i) {
      std::optional<fs::path> file = findGameFileToRead(gameDir, tmaArchivePath(folder, i));
      if (!file) break;
      std::optional<ArchiveDirectory> dir = readArchiveDirectory(*file, ArchiveFormat::Tma);
      if (!dir) break;
      set.tma.add(*file, *dir);
      // Checked after add, so the entries before the break in a truncated archive can still be
      // found.
      if (!dir->complete) break;
    }
    // Set even when no archive was found, so later lookups do not search the disk again.
    set.tmaLoaded = true;
    set.tmaFolder = std::string(folder);
  }
  std::optional<std::string> request = normalisedRequest(name);
  if (!request) return std::nullopt;
  return set.tma.find(*request);
}

std::optional<std::vector<uint8_t>> readEntryBytes(const ArchiveEntry& entry, uint64_t count) {
  std::optional<EntryFile> f = openEntry(entry.archivePath, entry.offset);
  if (!f) return std::nullopt;
  return readUpTo(*f, count);
}

// The stored size limits the input and the original size limits the output.
std::optional<std::vector<uint8_t>> readLzssEntry(const ArchiveEntry& entry) {
  std::optional<std::vector<uint8_t>> stream = readEntryBytes(entry, entry.storedSize);
  if (!stream) return std::nullopt;
  return lzssDecodeToVector(*stream, entry.originalSize);
}

std::optional<Picture24> readBitmapDeltaEntry(const ArchiveEntry& entry) {
  std::optional<EntryFile> f = openEntry(entry.archivePath, entry.offset);
  if (!f) return std::nullopt;
  return decodeBitmapDelta(f->in);
}

ExtractResult extractTmaEntry(const ArchiveEntry& entry, const fs::path& outputFile) {
  // Tested before any file is opened, so an existing output file stays untouched.
  if (entry.kind == kEntryBitmapDelta) return ExtractResult::BitmapDelta;
  std::optional<EntryFile> f = openEntry(entry.archivePath, entry.offset);
  if (!f) return ExtractResult::ArchiveUnreadable;
  // A kind that matches neither branch writes nothing, which leaves the empty file promised for
  // unknown kinds.
  const bool written = platform::writeFileWhole(outputFile, [&](std::ostream& out) {
    if (entry.kind == kEntryStored) {
      // Copies by the original size, not the stored size, and stops at the end of the archive.
      copyBytes(f->in, std::min<uint64_t>(entry.originalSize, f->available), out);
    } else if (entry.kind == kEntryLzss) {
      lzssDecodeStream(f->in, std::min<uint64_t>(entry.storedSize, f->available), out);
    }
  });
  return written ? ExtractResult::Extracted : ExtractResult::OutputFailed;
}

std::string_view lastNamePart(std::string_view sjisName) {
  size_t start = 0;
  for (size_t i = 0; i < sjisName.size(); ++i) {
    // Skips the second byte of a double-byte character, which may equal `\`: in 83 5C the 5C is no
    // separator. For `a\b.txt` the separator at index 1 sets `start` to 2, giving `b.txt`; a name
    // ending in `\` gives an empty part.
    if (isLeadByte(static_cast<uint8_t>(sjisName[i]))) {
      ++i;
    } else if (sjisName[i] == '\\') {
      start = i + 1;
    }
  }
  return sjisName.substr(std::min(start, sjisName.size()));
}

std::optional<ArchiveEntry> plainArchiveLookup(ArchiveSet& set, const fs::path& gameDir,
                                               std::string_view archiveName, std::string_view name,
                                               bool* damaged) {
  useGameDir(set, gameDir);
  if (damaged) *damaged = false;
  const std::string key(archiveName);
  auto cached = set.plain.find(key);
  if (cached == set.plain.end()) {
    std::optional<ArchiveIndex> index;
    if (std::optional<fs::path> file = findGameFileToRead(gameDir, archiveName)) {
      index = loadIndex(*file, ArchiveFormat::Plain);
    }
    // A failed load is cached as nullopt too, so an archive that appears later is not noticed
    // until the set is cleared.
    cached = set.plain.emplace(key, std::move(index)).first;
  }
  if (!cached->second) return std::nullopt;
  const ArchiveIndex& index = *cached->second;
  std::optional<std::string> request = normalisedRequest(name);
  std::optional<ArchiveEntry> entry;
  if (request) entry = index.find(*request);
  // Only a failed search reports damage: an entry found before the break counts as a normal hit.
  // An archive that could not be loaded returned earlier with `damaged` false.
  if (!entry && damaged) *damaged = !index.complete;
  return entry;
}

PlainExtraction extractPlainEntry(ArchiveSet& set, const fs::path& gameDir,
                                  std::string_view archiveName, std::string_view name,
                                  const fs::path& outputFolder) {
  bool damaged = false;
  const std::optional<ArchiveEntry> entry = plainArchiveLookup(set, gameDir, archiveName, name, &damaged);
  if (!entry) return {damaged ? PlainResult::Damaged : PlainResult::NotFound, {}};

  // The output name has no separator left, and one that would name a folder is refused, so
  // nothing lands outside the output folder.
  const std::string request = *normalisedRequest(name);  // found, so the name was storable
  // `part` is a view into `request`, which must therefore stay alive until the output path is
  // built.
  const std::string_view part = lastNamePart(request);
  if (part.empty() || part == "." || part == "..") return {PlainResult::NotFound, {}};
  const fs::path output = outputFolder / platform::sjisToUtf8(part);

  std::optional<EntryFile> f = openEntry(entry->archivePath, entry->offset);
  if (!f) return {PlainResult::NotFound, {}};
  const bool written = platform::writeFileWhole(output, [&](std::ostream& out) {
    // Bounded by the rest of the archive, so an entry cut off by the end of the file is extracted
    // short and still counts as extracted.
    copyBytes(f->in, std::min<uint64_t>(entry->storedSize, f->available), out);
  });
  if (!written) return {PlainResult::OutputFailed, {}};
  return {PlainResult::Extracted, output};
}

}  // namespace tesmark
