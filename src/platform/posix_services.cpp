// Process, desktop and module services on POSIX. The signal state below is process-wide by
// nature: a signal handler can reach nothing else.
#include "platform/posix_services.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace tesmark::platform {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need lock-free flags");

std::atomic<bool> releasePending{false};  // SIGUSR1 arrived
std::atomic<bool> quitPending{false};     // SIGUSR2 arrived
std::atomic<bool> signalsInstalled{false};
std::atomic<bool> stopSignalsInstalled{false};
// The self-pipe: the handler writes a byte so that a blocking wait wakes up. The flags above are
// what counts; a byte is only a wake-up.
int wakePipe[2] = {-1, -1};

std::vector<pid_t> startedPrograms;  // from startCommandLine, until they are reaped
std::vector<pid_t> desktopHelpers;   // xdg-open processes, reaped as they end

void wakeUp() {
  const char byte = 1;
  // A full pipe already holds a pending wake-up, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
}

void onExecSignal(int signalNumber) {
  const int savedErrno = errno;
  (signalNumber == SIGUSR1 ? releasePending : quitPending).store(true);
  wakeUp();
  errno = savedErrno;
}

void onStopSignal(int signalNumber) {
  const int savedErrno = errno;
  stopSignal.store(signalNumber);
  wakeUp();
  errno = savedErrno;
}

void openWakePipe() {
  static std::atomic<bool> opened{false};
  if (opened.exchange(true)) return;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
}

// Reaps every process of `pids` that has ended and forgets it.
void reap(std::vector<pid_t>& pids) {
  std::erase_if(pids, [](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    // ECHILD: someone else reaped it; it has ended all the same.
    return result == pid || (result < 0 && errno == ECHILD);
  });
}

// Starts `program` with `args` (argv[0] included) without a shell and without waiting.
bool spawn(const char* program, std::vector<std::string> args, bool searchPath,
           std::vector<pid_t>& children) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int result = searchPath
                         ? posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ)
                         : posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ);
  if (result != 0) return false;
  children.push_back(pid);
  return true;
}

// Points `signals` at `handler`, with the wake-up pipe ready for it.
void installHandler(void (*handler)(int), std::initializer_list<int> signals) {
  openWakePipe();
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : signals) sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void installExecSignals() {
  if (signalsInstalled.exchange(true)) return;
  installHandler(onExecSignal, {SIGUSR1, SIGUSR2});
  setenv("TESMARK_PID", std::to_string(getpid()).c_str(), 1);
}

void installStopSignals() {
  if (stopSignalsInstalled.exchange(true)) return;
  installHandler(onStopSignal, {SIGTERM, SIGINT, SIGHUP});
}

std::atomic<int> stopSignal{0};

int takeArrivedStopSignal() { return stopSignal.exchange(0); }

static void drainWakePipe() {
  char drain[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
  }
}

uint32_t takeExecSignalMessage() {
  // The common case (no signal) costs two atomic loads and no system call.
  if (!releasePending.load() && !quitPending.load()) return 0;
  uint32_t id = 0;
  if (releasePending.exchange(false)) {
    id = kMsgExecRelease;
  } else if (quitPending.exchange(false)) {
    id = kMsgExecQuit;
  }
  // Empty the pipe once nothing is left to take, so that a wait on it sleeps again; a signal
  // that lands meanwhile keeps its flag and is taken by the next call.
  if (!releasePending.load() && !quitPending.load()) drainWakePipe();
  return id;
}

int execSignalFd() { return wakePipe[0]; }

void waitForExecSignal(uint32_t ms) {
  if (wakePipe[0] < 0) return;
  pollfd wake{wakePipe[0], POLLIN, 0};
  // A byte left over from signals already taken must not make every later wait return at
  // once; the flags, not the bytes, say whether a signal is pending.
  if (poll(&wake, 1, static_cast<int>(std::min<uint32_t>(ms, INT32_MAX))) > 0) drainWakePipe();
}

bool openWithDesktopHandler(const std::string& target) {
  reap(desktopHelpers);
  // The target is one argument: nothing in it is read by a shell.
  return spawn("xdg-open", {"xdg-open", target}, /*searchPath=*/true, desktopHelpers);
}

bool desktopHandlerStillRunning() {
  reap(desktopHelpers);
  return !desktopHelpers.empty();
}

bool startCommandLine(const std::string& commandLine) {
  // The program may signal at once: the handlers and TESMARK_PID must be in place before it runs.
  installExecSignals();
  reap(startedPrograms);
  return spawn("/bin/sh", {"sh", "-c", commandLine}, /*searchPath=*/false, startedPrograms);
}

bool startedProgramRunning() {
  reap(startedPrograms);
  return !startedPrograms.empty();
}

void* loadSharedModule(const std::string& path) {
  if (path.empty()) return nullptr;
  // A bare name means a plug-in beside the game, in the current folder; dlopen alone would only
  // search the system's library folders.
  if (path.find('/') == std::string::npos) {
    if (void* module = dlopen(("./" + path).c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* sharedModuleSymbol(void* module, const char* name) {
  return module && name ? dlsym(module, name) : nullptr;
}

void unloadSharedModule(void* module) {
  if (module) dlclose(module);
}

std::string userRegistryFile() {
  if (const char* explicitPath = std::getenv("TESMARK_REGISTRY")) return explicitPath;
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME")) {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/tesmark/registry.ini";
}

}  // namespace tesmark::platform
