// tmarc: makes, lists and unpacks the game's archives (TMA archives arc.tma ... arc9.tma and
// plain archives), and converts pictures to and from the bitmap delta coding of `spb` files.
// Entry names are the paths relative to DIR (default: the current folder), in Shift-JIS and
// normalised (lower case, `\` between folders), as the engine looks them up.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/file_write.h"
#include "platform/platform.h"
#include "platform/shift_jis.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"

namespace fs = std::filesystem;
using namespace tesmark;

namespace {

// Goes to standard output for --help and to standard error with exit status 2 for a wrong command
// line. Nothing ties this text to parseOptions or to the dispatch in main, so a new option or
// command has to be added here by hand.
const char kUsage[] =
    "usage: tmarc create [--plain] [--kind auto|stored|lzss|delta] [-C DIR] ARCHIVE PATH...\n"
    "       tmarc list [--plain] ARCHIVE\n"
    "       tmarc extract [--plain] [-C OUTDIR] ARCHIVE [NAME...]\n"
    "       tmarc spb PICTURE.bmp OUT.spb\n"
    "       tmarc unspb IN.spb PICTURE.bmp\n"
    "\n"
    "create packs the files and folders given (relative to DIR) into ARCHIVE. With --kind\n"
    "auto (the default), JPEG files are stored as they are (the engine reads them so), 24-bit\n"
    "BMP pictures get the bitmap delta coding and other BMP pictures LZSS (the engine refuses\n"
    "stored BMP entries), and other files get LZSS when that makes them smaller. Entries of a\n"
    "plain archive (--plain) are always stored.\n"
    "extract writes the entries (all, or those NAMEd) below OUTDIR, bitmap delta pictures as\n"
    "24-bit BMP files.\n";

// Returns 1 so that a command can end with `return fail(...)`. Status 2 is kept for command lines
// that main answers with the usage text.
int fail(const std::string& message) {
  std::cerr << "tmarc: " << message << "\n";
  return 1;
}

// An archive entry's sizes are 32-bit: no file to pack can be larger.
constexpr size_t kEntryFileLimit = 0xFFFFFFFFu;

// Gives nullopt when the file cannot be read or is larger than an entry can describe. The bytes
// are copied from the string into a vector because the entry builders and picture readers work on
// uint8_t.
std::optional<std::vector<uint8_t>> readFile(const fs::path& path) {
  std::optional<std::string> bytes = platform::readFileWhole(path, kEntryFileLimit);
  if (!bytes) return std::nullopt;
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

// Lowers ASCII letters by hand, so the result does not depend on the locale. The dot stays in:
// `A.BMP` gives ".bmp", and a name without an extension gives an empty string.
std::string lowerExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  return ext;
}

// A kind byte that is not known here still gets a printable name, for example 7 becomes "kind7",
// so list can show such entries instead of stopping.
std::string kindName(uint8_t kind) {
  switch (kind) {
    case kEntryStored: return "stored";
    case kEntryBitmapDelta: return "delta";
    case kEntryLzss: return "lzss";
    default: return "kind" + std::to_string(kind);
  }
}

// One set of options serves every command. The words that are not options stay in `args` in the
// order given, and each command checks their count itself: args[0] is the archive, or the input
// file for spb and unspb.
struct Options {
  bool plain = false;
  std::string kind = "auto";
  // The folder create reads below and extract writes below.
  fs::path dir = ".";
  std::vector<std::string> args;
};

// Starts at argv[2] because argv[1] is the command. Options and plain words may be mixed freely.
// With no arguments at all the loop does not run and the defaults come back, so main has to test
// for the empty command itself.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plain") {
      o.plain = true;
    } else if (a == "--kind" && i + 1 < argc) {
      o.kind = argv[++i];
      if (o.kind != "auto" && o.kind != "stored" && o.kind != "lzss" && o.kind != "delta") {
        return std::nullopt;
      }
    } else if (a == "-C" && i + 1 < argc) {
      o.dir = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // Also reached by `--kind` or `-C` as the last word: without a value their own branches do
      // not match. A lone "-" is taken as a plain word.
      return std::nullopt;
    } else {
      o.args.push_back(a);
    }
  }
  return o;
}

// The entry name of a file: its path below the base folder in Shift-JIS, normalised.
std::optional<std::string> entryName(const fs::path& relative) {
  // The generic form has `/` between folders on every platform, so one tree gives the same entry
  // names wherever it is packed.
  const std::string utf8 = relative.generic_string();
  const std::string sjis = platform::utf8ToSjis(utf8);
  if (platform::sjisToUtf8(sjis) != utf8) return std::nullopt;  // no Shift-JIS spelling
  return normaliseArchiveName(sjis);
}

// Picks the coding of one entry. Under "auto" the tests run in order: JPEG is stored, a suitable
// BMP gets delta, and the rest tries LZSS. Gives nullopt, with the reason already printed, only
// when delta was asked for and the picture does not allow it; under "auto" such a BMP falls
// through to LZSS.
std::optional<TmaEntryInput> encodeEntry(const std::string& name, const fs::path& file,
                                         std::vector<uint8_t> data, const std::string& kind) {
  const std::string ext = lowerExtension(file);
  const bool bmp = ext == ".bmp";
  if (kind == "stored" || (kind == "auto" && (ext == ".jpg" || ext == ".jpeg"))) {
    if (bmp) std::cerr << "tmarc: warning: the engine refuses the stored BMP " << file << "\n";
    return storedEntry(name, std::move(data));
  }
  if (kind == "delta" || (kind == "auto" && bmp)) {
    std::optional<Picture24> picture = readBmp24(data);
    if (picture && picture->width >= 2) {
      if (!bmp) std::cerr << "tmarc: warning: only names ending in .bmp are read as pictures: " << file << "\n";
      return bitmapDeltaEntry(name, *picture);
    }
    if (kind == "delta") {
      std::cerr << "tmarc: " << file << " is not an uncompressed 24-bit BMP at least 2 pixels wide\n";
      return std::nullopt;
    }
  }
  // `data` is not moved here, because its size is compared below and it may still become the
  // stored entry.
  TmaEntryInput packed = lzssEntry(name, data);
  // LZSS has to win outright: a 100-byte file that packs to 100 bytes is stored. BMP files are
  // left out of this test and keep LZSS even when it is larger, since the engine refuses them
  // stored. An explicit "lzss" also skips it.
  if (kind == "auto" && !bmp && packed.data.size() >= data.size()) {
    return storedEntry(name, std::move(data));
  }
  return packed;
}

// Works in two passes: first the arguments become a list of files relative to `o.dir`, then each
// file is named, read and encoded in memory. The archive is written last, so an error before that
// leaves an existing archive as it was.
int create(const Options& o) {
  if (o.args.size() < 2) return fail("create needs an archive and at least one path");
  std::vector<fs::path> files;
  for (size_t i = 1; i < o.args.size(); ++i) {
    // Normalising comes first because only the first part is tested for "..": `a/../../b` becomes
    // `../b` and is refused, while `a/../b` becomes `b` and is accepted.
    const fs::path given = fs::path(o.args[i]).lexically_normal();
    if (given.empty() || given.is_absolute() || *given.begin() == "..") {
      return fail("paths must lie inside the folder of -C: " + o.args[i]);
    }
    const fs::path full = o.dir / given;
    std::error_code ec;
    if (fs::is_directory(full, ec)) {
      std::vector<fs::path> below;
      for (const auto& entry : fs::recursive_directory_iterator(full, ec)) {
        if (entry.is_regular_file()) {
          // Rebuilds the path relative to `o.dir`: for the argument `art`, the file
          // DIR/art/x/a.bmp becomes `art/x/a.bmp`. Normalising again drops the leading `./` that
          // the argument `.` would leave.
          below.push_back((given / fs::relative(entry.path(), full)).lexically_normal());
        }
      }
      // Directory iteration has no fixed order, so sorting makes the entry order repeatable. Each
      // folder is sorted by itself, which keeps the order of the arguments.
      std::sort(below.begin(), below.end());
      files.insert(files.end(), below.begin(), below.end());
    } else if (fs::is_regular_file(full, ec)) {
      files.push_back(given);
    } else {
      return fail("no such file or folder: " + full.string());
    }
  }

  // Only one of the two lists is filled, depending on `o.plain`.
  std::vector<TmaEntryInput> tma;
  std::vector<PlainEntryInput> plain;
  std::set<std::string> names;
  for (const fs::path& relative : files) {
    std::optional<std::string> name = entryName(relative);
    if (!name) return fail("no Shift-JIS spelling for the name " + relative.string());
    // The limit counts Shift-JIS bytes, so a double-byte character counts twice.
    if (name->size() > kMaxArchiveName) return fail("name longer than 255 bytes: " + relative.string());
    // Builds the name as it would be if only ASCII letters were lowered, to notice when the
    // normalisation changed more. The bytes 83 41, for example, become 83 61, which is a different
    // character.
    std::string lowered = relative.generic_string();
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    std::replace(lowered.begin(), lowered.end(), '/', '\\');
    if (platform::sjisToUtf8(*name) != lowered) {
      // The normalisation lowers second bytes of double-byte characters too.
      std::cerr << "tmarc: note: " << relative.generic_string() << " is stored as "
                << platform::sjisToUtf8(*name) << "; the engine finds it under either name\n";
    }
    // Names are compared in normalised form, so `A.txt` and `a.txt` collide, as does a file given
    // twice. The first one stays.
    if (!names.insert(*name).second) {
      std::cerr << "tmarc: warning: " << relative << " has the name of an earlier entry, skipped\n";
      continue;
    }
    std::optional<std::vector<uint8_t>> data = readFile(o.dir / relative);
    if (!data) return fail("cannot read " + (o.dir / relative).string());
    if (data->size() > UINT32_MAX) return fail("file too large: " + relative.string());
    if (o.plain) {
      // Plain entries bypass encodeEntry, so `--kind` has no effect on them.
      plain.push_back({*name, std::move(*data)});
      continue;
    }
    std::optional<TmaEntryInput> entry = encodeEntry(*name, relative, std::move(*data), o.kind);
    if (!entry) return 1;
    tma.push_back(std::move(*entry));
  }
  std::optional<std::vector<uint8_t>> archive = o.plain ? buildPlainArchive(plain) : buildTmaArchive(tma);
  if (!archive) return fail("too many entries, or the archive would pass 4 GiB");
  if (!platform::writeFileWhole(o.args[0], *archive)) return fail("cannot write " + o.args[0]);
  return 0;
}

// An incomplete directory is reported but still returned, so list and extract can use the entries
// that were read; both then end with status 1. Nullopt means the archive could not be opened, and
// the message is already out.
std::optional<ArchiveDirectory> directoryOf(const Options& o, const std::string& archive) {
  std::optional<ArchiveDirectory> dir =
      readArchiveDirectory(archive, o.plain ? ArchiveFormat::Plain : ArchiveFormat::Tma);
  if (!dir) {
    fail("cannot open " + archive);
  } else if (!dir->complete) {
    std::cerr << "tmarc: warning: " << archive << ": the directory ends after " << dir->entries.size()
              << " of " << dir->count << " entries\n";
  }
  return dir;
}

int list(const Options& o) {
  if (o.args.size() != 1) return fail("list needs one archive");
  std::optional<ArchiveDirectory> dir = directoryOf(o, o.args[0]);
  if (!dir) return 1;
  std::cout << "kind     offset      stored    original  name\n";
  for (const DirectoryEntry& e : dir->entries) {
    // The fixed columns take at most 54 characters, even with a 20-digit offset. The name is
    // printed separately because its length would not fit here.
    char line[80];
    std::snprintf(line, sizeof line, "%-6s %10llu  %10u  %10u  ", kindName(e.kind).c_str(),
                  static_cast<unsigned long long>(uint64_t{dir->dataBase} + e.offset),
                  e.storedSize, e.originalSize);
    std::cout << line << platform::sjisToUtf8(e.name) << (e.overlong ? " (name too long)" : "") << "\n";
  }
  return dir->complete ? 0 : 1;
}

// The path below `outDir` that an entry name stands for, or nullopt when a part of it would
// leave the folder. Folders are separated by `\`, but not by the second byte of a Shift-JIS
// character.
std::optional<fs::path> outputPath(const fs::path& outDir, std::string_view name) {
  // The loop runs one step past the end so that the last part is handled like the others:
  // `bg\a.bmp` yields "bg" at i = 2 and "a.bmp" at i = 8.
  fs::path path = outDir;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    const auto c = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    // Skips both bytes of a double-byte character, since the second may be 5C, the code of `\`, as
    // in 83 5C.
    if (isLeadByte(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (i < name.size() && c != '\\') continue;
    const std::string_view part = name.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    path /= platform::sjisToUtf8(part);
  }
  return path;
}

int extract(const Options& o) {
  if (o.args.empty()) return fail("extract needs an archive");
  const std::string archive = o.args[0];
  std::optional<ArchiveDirectory> dir = directoryOf(o, archive);
  if (!dir) return 1;
  std::set<std::string> wanted;
  for (size_t i = 1; i < o.args.size(); ++i) {
    // Typed names take the same conversion as in create, so `BG/A.bmp` finds `bg\a.bmp`.
    wanted.insert(normaliseArchiveName(platform::utf8ToSjis(o.args[i])));
  }
  // From here the status only ever changes to 1: a failed entry is reported and the loop goes on
  // with the next.
  int status = dir->complete ? 0 : 1;
  std::set<std::string> done;
  for (const DirectoryEntry& e : dir->entries) {
    if (e.overlong || (!wanted.empty() && !wanted.count(e.name))) continue;
    if (!done.insert(e.name).second) continue;  // the engine only ever sees the first
    const std::string shown = platform::sjisToUtf8(e.name);
    std::optional<fs::path> out = outputPath(o.dir, e.name);
    if (!out) {
      std::cerr << "tmarc: skipped " << shown << ": it names no file inside the output folder\n";
      status = 1;
      continue;
    }
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be made shows up as a
    // failed write below.
    fs::create_directories(out->parent_path(), ec);
    // Directory offsets count from `dataBase`, while ArchiveEntry takes the position in the
    // archive file. The sum is made in 64 bits so that it cannot wrap at 4 GiB.
    const ArchiveEntry entry{e.kind, uint64_t{dir->dataBase} + e.offset, e.storedSize,
                             e.originalSize, archive};
    bool ok;
    if (e.kind == kEntryBitmapDelta) {
      std::optional<Picture24> picture = readBitmapDeltaEntry(entry);
      ok = picture && platform::writeBmp24(out->string(), picture->view());
    } else {
      ok = extractTmaEntry(entry, *out) == ExtractResult::Extracted;
    }
    if (!ok) {
      std::cerr << "tmarc: cannot extract " << shown << "\n";
      status = 1;
    }
  }
  // `done` also holds entries whose extraction failed, so those are not reported a second time as
  // missing.
  for (const std::string& name : wanted) {
    if (!done.count(name)) {
      std::cerr << "tmarc: not in the archive: " << platform::sjisToUtf8(name) << "\n";
      status = 1;
    }
  }
  return status;
}

// Applies the delta coding without an archive around it, under the same condition as encodeEntry:
// a 24-bit BMP at least 2 pixels wide.
int toSpb(const Options& o) {
  if (o.args.size() != 2) return fail("spb needs a BMP picture and an output file");
  std::optional<std::vector<uint8_t>> bmp = readFile(o.args[0]);
  if (!bmp) return fail("cannot read " + o.args[0]);
  std::optional<Picture24> picture = readBmp24(*bmp);
  if (!picture || picture->width < 2) {
    return fail(o.args[0] + " is not an uncompressed 24-bit BMP at least 2 pixels wide");
  }
  if (!platform::writeFileWhole(o.args[1], encodeBitmapDelta(*picture))) return fail("cannot write " + o.args[1]);
  return 0;
}

// The reverse of toSpb. The decoder reads from a stream, so the file is opened here instead of
// going through readFile.
int fromSpb(const Options& o) {
  if (o.args.size() != 2) return fail("unspb needs an spb file and an output BMP");
  std::ifstream in(o.args[0], std::ios::binary);
  if (!in) return fail("cannot read " + o.args[0]);
  std::optional<Picture24> picture = decodeBitmapDelta(in);
  if (!picture) return fail(o.args[0] + " holds no picture the engine can show");
  if (!platform::writeBmp24(o.args[1], picture->view())) return fail("cannot write " + o.args[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  std::optional<Options> options = parseOptions(argc, argv);
  // Tested before the parse result, so `tmarc --help` succeeds even when followed by words
  // parseOptions rejects.
  if (command == "--help" || command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (!options || command.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (command == "create") return create(*options);
  if (command == "list") return list(*options);
  if (command == "extract") return extract(*options);
  if (command == "spb") return toSpb(*options);
  if (command == "unspb") return fromSpb(*options);
  std::cerr << kUsage;
  return 2;
}
