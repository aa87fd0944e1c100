// Plug-in modules: shared libraries named by the script's settings (`arc`, `spi`, the sound
// expansion settings), loaded once each into one table of 256 slots that every user shares.
//
// A plug-in exports its functions with C linkage under the names below. Memory it hands back
// (the picture's header and bits) is allocated with malloc; the engine frees it with free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark {

struct Engine;

extern "C" {
// Archive plug-ins. GetFileInfo fills a 428-byte record for `name` in `archive` (0: found); the
// engine reads only the little-endian 32-bit position at byte 8. GetFile writes the entry at
// that position as a file under its own name into the folder `destination` (0: written).
using PluginGetFileInfo = int (*)(const char* archive, long offset, const char* name,
                                  unsigned int flags, void* info);
using PluginGetFile = int (*)(const char* archive, long position, char* destination,
                              unsigned int flags, void* progress, long data);
// Picture plug-ins: reads `file` into a malloc'd information header (40 bytes, then the colour
// table) and a malloc'd block of bottom-up pixels (0: read).
using PluginGetPicture = int (*)(const char* file, long length, unsigned int flags, void** info,
                                 void** bits, void* progress, long data);
// Sound expansion plug-ins: converts `source` into the playable file `destination`.
using PluginExpand = int (*)(const char* source, const char* destination);
}

inline constexpr size_t kPluginSlots = 256;
inline constexpr size_t kMaxPluginSettings = 50;
inline constexpr size_t kPluginInfoRecordSize = 428;

struct PluginSlot {
  std::string path;        // as the setting gave it
  void* module = nullptr;  // none when loading failed; it is not tried again
};

struct PluginTable {
  std::vector<PluginSlot> slots;  // filled from the first, at most kPluginSlots
};

// The module of the plug-in `path` (Shift-JIS, relative to the game folder): the slot's when
// the path was seen before, else loaded into the next free slot. Null when the load failed or
// all slots are taken.
void* findOrLoadPlugin(Engine& e, std::string_view path);
// An export of a module from findOrLoadPlugin, or null.
void* pluginSymbol(Engine& e, void* module, const char* name);
// Releases every loaded module and empties the table (at exit).
void releasePlugins(Engine& e);

// Bytes 0x41-0x5A become 0x61-0x7A, every other byte stays (second bytes of Shift-JIS
// characters included): the form plug-in settings are stored in.
std::string lowerSettingBytes(std::string_view text);
// Appends `setting`, lowered, to a list of plug-in settings; the 51st is reported
// ("SPI設定が多すぎます。") and the list keeps its 50.
void addPluginSetting(Engine& e, std::vector<std::string>& list, std::string_view setting);

// The part of a plug-in path after its last `\` or `/`.
std::string_view pluginFileName(std::string_view path);

}  // namespace tesmark
