// The system around the game: the desktop, started programs, plug-in modules and the
// per-user settings store.
#pragma once

#include <string>

namespace tesmark::platform {

class System {
 public:
  virtual ~System() = default;

  // Opens `target` (a file, folder or address) with the desktop's default handler, without
  // waiting; false when no handler could be started. Headless: records the request, opens
  // nothing and returns false.
  virtual bool openWithDesktop(const std::string& target) = 0;
  // Whether a handler started by openWithDesktop still runs. The desktop's opener often stays
  // until the program it started (a browser it had to start) is closed, and often hands the
  // target to a program already running and ends at once: as long as it stays is as long as
  // the desktop lets a caller know the target is open. Headless: false.
  virtual bool desktopHandlerRunning() = 0;
  // Starts a command line without waiting (maximised when asked and the desktop can); false
  // when it could not start. Headless: starts it too, so `winexec` games can be tested.
  virtual bool startProcess(const std::string& commandLine, bool maximised) = 0;
  // Whether a started program is still running (and may still send the release signals).
  virtual bool childRunning() = 0;
  // Loads a shared library (a plug-in); nullptr on failure.
  virtual void* loadModule(const std::string& path) = 0;
  // The export `name` (C linkage) of a loaded module; nullptr when it has none.
  virtual void* moduleSymbol(void* module, const char* name) = 0;
  virtual void unloadModule(void* module) = 0;
  // The file that stands for the settings store below the current user (`getreg`): UTF-8 INI
  // text whose section names are key paths ("[Software\Maker\Game]") and whose keys are value
  // names. Both backends: $TESMARK_REGISTRY, else tesmark/registry.ini in $XDG_CONFIG_HOME or
  // ~/.config.
  virtual std::string registryFile() = 0;
};

}  // namespace tesmark::platform
