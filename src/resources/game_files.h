// Names in the game folder. Games are written on a case-insensitive file system and name files
// like "BG\Title.BMP" in Shift-JIS; on disk the folder may spell them in another case, with '/'
// separators, or in UTF-8. Every lookup of a game file goes through here.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tesmark {

struct Engine;

// Whether a name a game gives stays in the game folder: not absolute ('/' or '\' first, or a
// drive letter), and no ".." climbs above the folder.
bool nameStaysInGameFolder(std::string_view sjisName);

// The existing file or folder that `sjisName` names below `gameDir`: '\' and '/' both separate,
// each component matches case-insensitively (ASCII letters), and a component also matches its
// UTF-8 spelling. nullopt for a name outside the folder (see above, and a link inside the folder
// that points out of it).
std::optional<std::filesystem::path> findGameFile(const std::filesystem::path& gameDir,
                                                  std::string_view sjisName);

// The same for a file to read: only a regular file counts; a folder, a FIFO or a device is as
// good as missing.
std::optional<std::filesystem::path> findGameFileToRead(const std::filesystem::path& gameDir,
                                                        std::string_view sjisName);

// Where to write the file `sjisName`: the existing file if there is one, otherwise the name
// with its existing folders matched as above and the rest spelled in UTF-8. nullopt for a name
// outside the folder.
std::optional<std::filesystem::path> gameWritePath(const std::filesystem::path& gameDir,
                                                   std::string_view sjisName);

// The confinement every file a script names goes through. A name outside the game folder is
// reported: "エラー", "ファイル名%sはゲームフォルダの外を指しています。".
// Reading: the regular file the name finds, nullopt when there is none.
std::optional<std::filesystem::path> gameFileToRead(Engine& e, std::string_view sjisName);
// Writing, emptying or removing (filecreate, fileremove, saves, global data, picture tools).
std::filesystem::path gameFileToWrite(Engine& e, std::string_view sjisName);

}  // namespace tesmark
