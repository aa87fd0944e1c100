// Process, desktop and module services shared by both backends (POSIX).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tesmark::platform {

// Installs SIGUSR1/SIGUSR2 handlers and exports TESMARK_PID, so a started program can release
// a `winexec` wait (SIGUSR1 -> kMsgExecRelease) or end the engine (SIGUSR2 -> kMsgExecQuit).
void installExecSignals();
// Returns and clears the message id of a signal received since the last call (0 if none).
uint32_t takeExecSignalMessage();
// A file descriptor that becomes readable when a signal arrives (for blocking waits), or -1.
int execSignalFd();
// Blocks up to `ms` of real time until a signal arrives (it is then taken with
// takeExecSignalMessage).
void waitForExecSignal(uint32_t ms);

// Installs SIGTERM, SIGINT and SIGHUP handlers that only note the signal and wake a blocking
// wait (through the same pipe as above); the engine ends in order when it takes the signal.
void installStopSignals();
// The number of the stop signal that arrived (SIGTERM, SIGINT or SIGHUP), 0 if none.
extern std::atomic<int> stopSignal;
int takeArrivedStopSignal();
// Returns and clears the number of a stop signal received since the last call (0 if none).
// One atomic load, inline, when there is none, so it can run before every statement.
inline int takeStopSignal() {
  return stopSignal.load(std::memory_order_relaxed) == 0 ? 0 : takeArrivedStopSignal();
}

// Opens a file, folder or address with the desktop's default handler (xdg-open). No wait.
bool openWithDesktopHandler(const std::string& target);
// Whether an xdg-open that openWithDesktopHandler started still runs.
bool desktopHandlerStillRunning();
// Starts a command line through /bin/sh without waiting.
bool startCommandLine(const std::string& commandLine);
// Whether a program started by startCommandLine is still running (reaps finished ones).
bool startedProgramRunning();

// $TESMARK_REGISTRY, else tesmark/registry.ini in $XDG_CONFIG_HOME or ~/.config (in the current
// folder when HOME is unset too).
std::string userRegistryFile();

void* loadSharedModule(const std::string& path);
void* sharedModuleSymbol(void* module, const char* name);
void unloadSharedModule(void* module);

}  // namespace tesmark::platform
