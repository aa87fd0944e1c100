// Minimal stand-in; the full services replace this file.
#include "platform/posix_services.h"

#include <dlfcn.h>

#include <cstdlib>

namespace tesmark::platform {

void installExecSignals() {}
uint32_t takeExecSignalMessage() { return 0; }
int execSignalFd() { return -1; }
bool openWithDesktopHandler(const std::string&) { return false; }
bool startCommandLine(const std::string& commandLine) { return std::system((commandLine + " &").c_str()) == 0; }
bool startedProgramRunning() { return false; }
void* loadSharedModule(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* sharedModuleSymbol(void* module, const char* name) { return dlsym(module, name); }
void unloadSharedModule(void* module) { dlclose(module); }

}  // namespace tesmark::platform
