/*
 * Turns the names a game gives into paths below its folder, for reading and for writing. A name is
 * first judged as text, then split and matched against the disk one component at a time; the
 * resulting path, with links resolved, must still lie below the folder. The two functions that
 * take an Engine apply this to its configured folder and raise an error for a name whose text
 * climbs out. Nothing is cached, so each call looks at the disk again.
 */
#include "resources/game_files.h"

#include <string>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "engine/errors.h"
#include "platform/file_write.h"
#include "platform/platform.h"
#include "platform/shift_jis.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

// Empty parts are dropped: "a//b\" gives "a" and "b". A leading separator vanishes as well, so
// callers must test for an absolute name on the raw text.
std::vector<std::string> splitName(std::string_view name) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A '\' can be the second byte of a double-byte character; it only separates as a lead.
    if (isLeadByte(c) && i + 1 < name.size()) {
      current += name[i];
      current += name[++i];
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// Folds only A to Z; bytes from 0x80 up must be equal.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

bool hasHighBytes(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The entry of `dir` that `component` names, trying the exact spelling first.
std::optional<fs::path> matchComponent(const fs::path& dir, const std::string& component) {
  std::error_code ec;
  // A directory listing never yields "." or "..", so both are answered before the search.
  if (component == ".") return dir;
  if (component == "..") return dir / "..";
  std::string utf8 = hasHighBytes(component) ? platform::sjisToUtf8(component) : component;
  for (const std::string& spelling : {component, utf8}) {
    fs::path direct = dir / spelling;
    // symlink_status looks at the link itself, so a link with a missing target still counts as
    // found; resolvesInside judges later where it leads.
    if (fs::exists(fs::symlink_status(direct, ec))) return direct;
  }
  // A folder that is missing or can't be opened sets ec, which skips the loop and ends in nullopt.
  // The listing has no fixed order, so when several entries differ only in case, whichever comes
  // first wins.
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (sameIgnoringCase(entry, component) || sameIgnoringCase(entry, utf8)) return it->path();
  }
  return std::nullopt;
}

// Whether `path`, with its links followed as far as it exists, lies in `gameDir`. A link inside
// the game that points elsewhere does not take a name outside.
bool resolvesInside(const fs::path& gameDir, const fs::path& path) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(gameDir, ec);
  if (ec) return false;
  const fs::path target = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto r = root.begin(), t = target.begin();
  // Comparing whole components keeps "/games/ab" from passing as inside "/games/a", which a plain
  // string prefix would allow. The root itself counts as inside.
  for (; r != root.end(); ++r, ++t) {
    if (r->empty()) continue;  // the empty last part of a root ending in '/'
    if (t == target.end() || *r != *t) return false;
  }
  return true;
}

}  // namespace

bool nameStaysInGameFolder(std::string_view sjisName) {
  if (!sjisName.empty() && (sjisName[0] == '/' || sjisName[0] == '\\')) return false;
  // "C:..." names a drive; a game has none.
  if (sjisName.size() >= 2 && sjisName[1] == ':' &&
      ((sjisName[0] >= 'A' && sjisName[0] <= 'Z') || (sjisName[0] >= 'a' && sjisName[0] <= 'z'))) {
    return false;
  }
  // "a/../b" runs through depths 1, 0, 1 and passes; "a/../../b" reaches -1 and is refused, even
  // if later parts would lead back in. An empty name passes here, and the lookups turn it away for
  // having no parts.
  int depth = 0;
  for (const std::string& part : splitName(sjisName)) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != ".") {
      ++depth;
    }
  }
  return true;
}

std::optional<fs::path> findGameFile(const fs::path& gameDir, std::string_view sjisName) {
  if (!nameStaysInGameFolder(sjisName)) return std::nullopt;
  std::vector<std::string> parts = splitName(sjisName);
  if (parts.empty()) return std::nullopt;
  fs::path current = gameDir;
  for (const std::string& part : parts) {
    // Each match becomes the folder searched next, so "BG\Title.BMP" can find "bg" and then
    // "title.bmp" inside it.
    auto next = matchComponent(current, part);
    if (!next) return std::nullopt;
    current = *next;
  }
  // The check on the text can't see links, so the finished path is tested as well.
  if (!resolvesInside(gameDir, current)) return std::nullopt;
  return current;
}

std::optional<fs::path> findGameFileToRead(const fs::path& gameDir, std::string_view sjisName) {
  std::optional<fs::path> path = findGameFile(gameDir, sjisName);
  if (path && !platform::isRegularFile(*path)) return std::nullopt;
  return path;
}

std::optional<fs::path> gameWritePath(const fs::path& gameDir, std::string_view sjisName) {
  if (!nameStaysInGameFolder(sjisName)) return std::nullopt;
  std::vector<std::string> parts = splitName(sjisName);
  if (parts.empty()) return std::nullopt;
  fs::path current = gameDir;
  bool matching = true;
  for (const std::string& part : parts) {
    if (matching) {
      if (auto next = matchComponent(current, part)) {
        current = *next;
        continue;
      }
      // Below a missing component nothing can exist, so the remaining parts are appended without
      // looking. With only "bg" on disk, "BG\new\a.bmp" gives "bg/new/a.bmp"; no folder is created
      // here.
      matching = false;
    }
    // matchComponent also tries the UTF-8 spelling, so a file written under this path is found
    // again by its Shift-JIS name.
    current /= hasHighBytes(part) ? platform::sjisToUtf8(part) : part;
  }
  if (!resolvesInside(gameDir, current)) return std::nullopt;
  return current;
}

namespace {

[[noreturn]] void reportOutside(Engine& e, std::string_view sjisName) {
  reportError(e, "エラー", "ファイル名%sはゲームフォルダの外を指しています。", sjisName);
}

}  // namespace

std::optional<fs::path> gameFileToRead(Engine& e, std::string_view sjisName) {
  // Tested separately because the lookup below also returns nullopt for a file that is merely
  // missing, which is no error.
  if (!nameStaysInGameFolder(sjisName)) reportOutside(e, sjisName);
  return findGameFileToRead(e.options.gameDir, sjisName);
}

fs::path gameFileToWrite(Engine& e, std::string_view sjisName) {
  std::optional<fs::path> path = gameWritePath(e.options.gameDir, sjisName);
  // Every nullopt is reported, including one for an empty name or a link leading out. The
  // dereference below relies on reportOutside never returning.
  if (!path) reportOutside(e, sjisName);
  return *path;
}

}  // namespace tesmark
