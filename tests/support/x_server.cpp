/*
 * Starts and reaps child processes for the window tests, among them a private Xvfb server.
 * runProgram and runXdotool wait for their child, while startProgram leaves that to the caller.
 * XvfbServer::start looks for a free display number and returns a server only once it has reported
 * itself ready; its destructor ends it.
 */
#include "support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace tesmark::testing {

// The caller must reap the returned pid. The copy that dup2 makes on descriptor 1 stays open
// across exec even when stdoutFd is close-on-exec.
pid_t startProgram(const std::vector<std::string>& args, int stdoutFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int waitProgram(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runProgram(const std::vector<std::string>& args, std::string* output) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = startProgram(args, fds[1]);
  // While this end stays open here, the read loop would never see end of file.
  close(fds[1]);
  std::string text;
  char buffer[256];
  // Reading comes before waiting, since a child that fills the pipe would block and never exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fds[0]);
  if (output) *output = text;
  return pid < 0 ? -1 : waitProgram(pid);
}

int runXdotool(std::vector<std::string> args, std::string* output) {
  args.insert(args.begin(), {"timeout", "10", "xdotool"});
  return runProgram(args, output);
}

// A true result also reaps the child, so a later waitProgram on it returns -1.
bool programExited(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == pid;
}

std::unique_ptr<XvfbServer> XvfbServer::start() {
  // A number taken by someone else after the lock check makes tryStart fail with `installed` still
  // true, and the next one is tried.
  for (int number = 90; number < 130; ++number) {
    if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
    bool installed = true;
    if (auto server = tryStart(number, installed)) return server;
    if (!installed) break;
  }
  return nullptr;
}
XvfbServer::~XvfbServer() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  waitProgram(pid_);
}

std::unique_ptr<XvfbServer> XvfbServer::tryStart(int number, bool& installed) {
  const std::string name = ":" + std::to_string(number);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  const pid_t pid = fork();
  if (pid == 0) {
    // The server ends with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // dup2 onto the same descriptor does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand.
    if (fds[1] == 3) {
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(fds[1], 3);
    }
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", "1280x1024x24",
           "-nolisten", "tcp", "-noreset",
           // No auto-repeat: on a loaded machine a held key would repeat between xdotool steps.
           "-ardelay", "100000", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return nullptr;
  }
  auto server = std::unique_ptr<XvfbServer>(new XvfbServer(pid));
  std::string ready;
  pollfd p{fds[0], POLLIN, 0};
  // Xvfb writes its display number and a newline once it is ready. Each byte may take 10 seconds;
  // if the server dies, end of file leaves `ready` empty.
  for (char c; poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n';) ready += c;
  close(fds[0]);
  if (ready.empty()) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child is already reaped, so the destructor must not signal that pid.
    server->pid_ = -1;
    // 127 is the child's own exit code for a failed execlp; it tells start() to give up.
    installed = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    return nullptr;
  }
  server->display = name;
  return server;
}

void ScopedEnv::set(const char* value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

}  // namespace tesmark::testing
