/*
 * Keeps the shared table of loaded plug-in modules and prepares the settings that name them.
 * findOrLoadPlugin fills the table, pluginSymbol looks up exports in a module taken from it, and
 * releasePlugins makes every module pointer handed out earlier invalid.
 */
#include "resources/plugins.h"

#include "engine/engine.h"
#include "engine/errors.h"
#include "resources/game_files.h"

namespace tesmark {

void* findOrLoadPlugin(Engine& e, std::string_view path) {
  PluginTable& table = e.resources.plugins;
  for (const PluginSlot& slot : table.slots) {
    // The comparison is bytewise, so two spellings of one path, such as a/x.dll and a\x.dll, take
    // two slots.
    if (slot.path == path) return slot.module;
  }
  if (table.slots.size() >= kPluginSlots) return nullptr;
  PluginSlot slot{std::string(path), nullptr};
  if (auto file = findGameFile(e.options.gameDir, path)) {
    slot.module = e.platform.system().loadModule(file->string());
  }
  table.slots.push_back(std::move(slot));
  return table.slots.back().module;
}

void* pluginSymbol(Engine& e, void* module, const char* name) {
  return module ? e.platform.system().moduleSymbol(module, name) : nullptr;
}

void releasePlugins(Engine& e) {
  for (const PluginSlot& slot : e.resources.plugins.slots) {
    if (slot.module) e.platform.system().unloadModule(slot.module);
  }
  // Emptying the table keeps a second call from unloading the same modules again.
  e.resources.plugins.slots.clear();
}

std::string lowerSettingBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

void addPluginSetting(Engine& e, std::vector<std::string>& list, std::string_view setting) {
  if (list.size() >= kMaxPluginSettings) reportError(e, "エラー", "SPI設定が多すぎます。");
  list.push_back(lowerSettingBytes(setting));
}

std::string_view pluginFileName(std::string_view path) {
  // For "plug\x.dll" the cut is 4 and "x.dll" is returned, as a view into the caller's text.
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace tesmark
