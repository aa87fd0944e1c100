// The archive directory reader on arbitrary bytes, in both formats, then every entry's data
// read the way the engine reads it (bounded by the end of the file) and decoded by its kind.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "resources/archive.h"
#include "resources/bitmap_delta.h"
#include "resources/lzss.h"

using namespace tesmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  for (ArchiveFormat format : {ArchiveFormat::Tma, ArchiveFormat::Plain}) {
    const ArchiveDirectory dir = parseArchiveDirectory(file, format);
    if (dir.entries.size() > dir.count) std::abort();
    ArchiveIndex index;
    index.add("fuzz.tma", dir);
    for (const DirectoryEntry& e : dir.entries) {
      if (e.name.size() > kMaxArchiveName + 1 || e.overlong != (e.name.size() > kMaxArchiveName)) {
        std::abort();
      }
      if (e.overlong) continue;
      const std::optional<ArchiveEntry> found = index.find(e.name);
      if (!found) std::abort();
      const uint64_t offset = uint64_t{dir.dataBase} + e.offset;
      const std::span<const uint8_t> rest =
          offset < size ? file.subspan(static_cast<size_t>(offset)) : std::span<const uint8_t>();
      if (e.kind == kEntryBitmapDelta) {
        // Keep each run short: the picture's size comes from the input.
        if (rest.size() >= 4 && uint32_t((rest[0] << 8) | rest[1]) * uint32_t((rest[2] << 8) | rest[3]) <= 4096) {
          (void)decodeBitmapDelta(rest);
        }
      } else if (e.kind != kEntryStored) {
        const auto stored = rest.first(std::min<uint64_t>(e.storedSize, rest.size()));
        if (lzssDecodeToVector(stored, e.originalSize).size() > e.originalSize) std::abort();
      }
    }
  }
  return 0;
}
