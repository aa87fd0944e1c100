// Programs and a private X server for tests that drive a real window: an Xvfb of the test's
// own, and helpers to start, run and wait for programs such as xdotool.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmark::testing {

// Starts a program with the test's environment; -1 when it cannot start.
pid_t startProgram(const std::vector<std::string>& args, int stdoutFd = -1);
int waitProgram(pid_t pid);
// Runs a program to its end; returns its exit status (-1 when it did not run) and its output.
int runProgram(const std::vector<std::string>& args, std::string* output = nullptr);
bool programExited(pid_t pid);
// Runs xdotool with `args` for at most 10 s (its --sync forms wait for ever on a change that
// does not come); returns its exit status as runProgram does.
int runXdotool(std::vector<std::string> args, std::string* output = nullptr);

// An X server private to the test. Display numbers are tried in turn: a server that finds its
// number taken ends without reporting it ready. (Letting the server pick a number itself races
// with servers started at the same moment by parallel tests.)
class XvfbServer {
 public:
  static std::unique_ptr<XvfbServer> start();
  ~XvfbServer();
  std::string display;

 private:
  explicit XvfbServer(pid_t pid) : pid_(pid) {}
  static std::unique_ptr<XvfbServer> tryStart(int number, bool& installed);
  pid_t pid_;
};

// Sets an environment variable for the scope and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }

 private:
  void set(const char* value);
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace tesmark::testing
