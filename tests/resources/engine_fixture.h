// An engine on a scratch game folder for the loader and resolution tests, with a platform whose
// plug-in modules are tables of test functions, and the error a call reports.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/errors.h"
#include "resources/scratch_dir.h"
#include "support/test_platform.h"

namespace tesmark::testing {

// Modules are found by the file name of the path loaded; each is a table of exports.
class PluginPlatform : public TestPlatform {
 public:
  using Exports = std::map<std::string, void*>;
  std::map<std::string, Exports> modules;
  std::vector<std::string> loaded;  // paths, in load order
  int unloads = 0;

  void* loadModule(const std::string& path) override {
    loaded.push_back(path);
    auto it = modules.find(std::filesystem::path(path).filename().string());
    return it == modules.end() ? nullptr : &it->second;
  }
  void* moduleSymbol(void* module, const char* name) override {
    const Exports& exports = *static_cast<Exports*>(module);
    auto it = exports.find(name);
    return it == exports.end() ? nullptr : it->second;
  }
  void unloadModule(void*) override { ++unloads; }
};

struct EngineFixture {
  scratch::ScratchDir game;
  PluginPlatform platform;
  std::unique_ptr<Engine> engine;

  EngineFixture() {
    EngineOptions options;
    options.gameDir = game.path();
    engine = std::make_unique<Engine>(platform, options);
  }
  Engine& e() { return *engine; }
};

// "title: message" (UTF-8) of the error `f` reports, or "" when it reports none.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ScriptError& error) {
    return platform::sjisToUtf8(error.title) + ": " + platform::sjisToUtf8(error.message);
  }
  return "";
}

template <typename F>
void* exportOf(F* function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace tesmark::testing
