/*
 * Turns a resource name into a readable file on disk. openResource tries the game folder first,
 * then resolveResource, which searches the TMA archives and after them the `arc` settings in
 * script order, extracting a hit into the temporary folder. The resulting ResourceFile owns an
 * extracted file and deletes it, but leaves a game file alone. closeResources ends the plug-in
 * modules and the folder.
 */
#include "resources/resolve.h"

#include <algorithm>
#include <array>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/readers.h"
#include "platform/temp_folder.h"
#include "resources/game_files.h"

namespace tesmark {
namespace fs = std::filesystem;

// A failed attempt leaves path_ empty, so the next call tries again. The reference returned is to
// the member itself, which remove() empties.
const std::optional<fs::path>& TemporaryFolder::ensure() {
  if (!path_) path_ = platform::makePrivateFolder("tesmark-");
  return path_;
}

void TemporaryFolder::remove() {
  if (!path_) return;
  // The destructor also comes through here, so errors go into `ec` instead of being thrown. The
  // path is forgotten even when deletion fails, and a later ensure() then makes a new folder.
  std::error_code ec;
  fs::remove_all(*path_, ec);
  path_.reset();
}

const fs::path& temporaryFolder(Engine& e) {
  const std::optional<fs::path>& folder = e.resources.temporary.ensure();
  if (!folder) reportError(e, "エラー", "一時フォルダを作れませんでした。");
  return *folder;
}

// For "bg/a.bmp" the result is a.bmp in the temporary folder. Names that differ only in their
// folder part share one path, so a later extraction takes the place of an earlier one.
std::optional<fs::path> temporaryFileFor(Engine& e, std::string_view name) {
  std::string sjis(name);
  std::replace(sjis.begin(), sjis.end(), '/', '\\');
  const std::string part = platform::sjisToUtf8(lastNamePart(sjis));
  if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
    return std::nullopt;
  }
  return temporaryFolder(e) / part;
}

namespace {

// Whichever file the plug-in is to open: the archive as found in the game folder, or the name
// as the setting gave it.
std::string pluginArchivePath(Engine& e, std::string_view archiveName) {
  if (auto file = findGameFileToRead(e.options.gameDir, archiveName)) return file->string();
  return std::string(archiveName);
}

std::optional<fs::path> extractWithPlugin(Engine& e, std::string_view archiveName,
                                          std::string_view pluginPath, const std::string& name) {
  // A null module passes through pluginSymbol as a null export, so a failed load and a missing
  // function both end at the test below.
  void* module = findOrLoadPlugin(e, pluginPath);
  auto getFileInfo = reinterpret_cast<PluginGetFileInfo>(pluginSymbol(e, module, "GetFileInfo"));
  if (!getFileInfo) return std::nullopt;
  const std::string archive = pluginArchivePath(e, archiveName);
  std::array<uint8_t, kPluginInfoRecordSize> info{};
  if (getFileInfo(archive.c_str(), 0, name.c_str(), 0x80, info.data()) != 0) return std::nullopt;
  // Bytes 10 02 00 00 (hex) give 0x210, that is 528. The top byte is widened to unsigned before
  // its shift, because 0x80 and above would not fit in an int.
  const uint32_t position =
      info[8] | (info[9] << 8) | (info[10] << 16) | (uint32_t{info[11]} << 24);
  // The record starts zeroed, so this also catches a plug-in that reports success without filling
  // in a position.
  if (position == 0) return std::nullopt;
  auto getFile = reinterpret_cast<PluginGetFile>(pluginSymbol(e, module, "GetFile"));
  if (!getFile) return std::nullopt;
  std::optional<fs::path> out = temporaryFileFor(e, name);
  if (!out) return std::nullopt;
  // GetFile takes a writable char pointer, hence the named string. It receives only the folder;
  // the path in `out` relies on the plug-in naming the file by the last part of `name`.
  std::string folder = temporaryFolder(e).string() + "/";
  if (getFile(archive.c_str(), static_cast<long>(position), folder.data(), 0, nullptr, 0) != 0) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<fs::path> resolveResource(Engine& e, std::string_view requested) {
  std::string name(requested.substr(0, kMaxResourceName));
  std::replace(name.begin(), name.end(), '/', '\\');
  ResourceState& r = e.resources;
  if (r.archive.readingOn) {
    // A hit here ends the search, even when its extraction fails; the `arc` settings are consulted
    // only when the lookup finds nothing.
    if (auto entry = archiveLookup(r.archives, e.options.gameDir, r.archive.folder, name)) {
      std::optional<fs::path> out = temporaryFileFor(e, name);
      // Kind 1 decodes only into a picture, which the image loader reads itself.
      if (!out || entry->kind == kEntryBitmapDelta ||
          extractTmaEntry(*entry, *out) != ExtractResult::Extracted) {
        reportError(e, "エラー", "%sが開けませんでした。", name);
      }
      return out;
    }
  }
  for (const std::string& setting : r.archivePlugins) {
    // "bg.arc|plug/x.dll" splits at 6 into "bg.arc" and "plug/x.dll". Both parts are views into
    // `setting`, so the list must not change while they are in use.
    const size_t bar = setting.find('|');
    if (bar == std::string::npos) continue;  // no plug-in named
    const std::string_view archiveName = std::string_view(setting).substr(0, bar);
    const std::string_view pluginPath = std::string_view(setting).substr(bar + 1);
    // The lower-case comparison is enough because addPluginSetting lowers each setting before
    // storing it.
    if (pluginFileName(pluginPath) == "tsmunarc.dll") {
      // The plain archive format is read by the engine itself.
      const PlainExtraction plain =
          extractPlainEntry(r.archives, e.options.gameDir, archiveName, name, temporaryFolder(e));
      if (plain.result == PlainResult::Extracted) return plain.outputFile;
      continue;
    }
    if (auto out = extractWithPlugin(e, archiveName, pluginPath, name)) return out;
  }
  return std::nullopt;
}

ResourceFile& ResourceFile::operator=(ResourceFile&& other) noexcept {
  // Without this test, self-assignment would delete the very file it is meant to keep. Clearing
  // the other object's flag leaves one owner, so the file is deleted once.
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, false);
  }
  return *this;
}

std::filesystem::path ResourceFile::release() {
  temporary_ = false;
  return path_;
}

void ResourceFile::discard() {
  if (!temporary_) return;
  std::error_code ec;
  fs::remove(path_, ec);
  // Cleared even when the removal failed, so deletion is tried once and not repeated by the
  // destructor.
  temporary_ = false;
}

std::optional<ResourceFile> openResource(Engine& e, std::string_view name, bool quiet) {
  if (auto file = gameFileToRead(e, name)) return ResourceFile(*file, false);
  if (auto extracted = resolveResource(e, name)) return ResourceFile(*extracted, true);
  if (quiet || e.switches.noLoadError) return std::nullopt;
  reportError(e, "ロードエラー", "ファイル%sを開けません。", name);
}

// Can be called again without effect: the plug-in table is then empty and the folder path unset,
// which also leaves the folder's destructor nothing to do.
void closeResources(Engine& e) {
  releasePlugins(e);
  e.resources.temporary.remove();
}

namespace {

// None of the commands here turns reading off again.
void tmaCommand(Engine& e) { e.resources.archive.readingOn = true; }
void tmadirCommand(Engine& e) { setArchiveFolder(e.resources.archive, readString(e)); }
void arcCommand(Engine& e) { addPluginSetting(e, e.resources.archivePlugins, readString(e)); }

const CommandEntry kCommands[] = {
    {"tma", tmaCommand, true, ""},
    {"tmadir", tmadirCommand, true, "-"},
    {"arc", arcCommand, true, "-"},
};

}  // namespace

std::span<const CommandEntry> resourceCommands() { return kCommands; }

}  // namespace tesmark
