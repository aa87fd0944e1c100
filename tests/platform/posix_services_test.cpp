#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "platform/posix_services.h"
#include "support/script_runner.h"

namespace tesmark::platform {
namespace {

// Waits in real time (at most 10 s) until `done` holds; for work done by another process.
bool eventually(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class PosixFiles : public ::testing::Test {
 protected:
  tesmark::testing::GameFolder folder_;  // a private temporary folder, removed after the test
  // Refers into folder_, so it must stay declared after it: members are initialised in declaration
  // order.
  const std::filesystem::path& dir_ = folder_.dir;
};

TEST(PosixSignals, AStartedProgramReleasesOrQuitsThroughItsSignal) {
  const struct {
    const char* command;
    uint32_t message;
  } cases[] = {{"kill -USR1 $TESMARK_PID", kMsgExecRelease},
               {"kill -USR2 $TESMARK_PID", kMsgExecQuit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(startCommandLine(c.command));
    const int fd = execSignalFd();
    ASSERT_GE(fd, 0);
    pollfd wake{fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&wake, 1, 10000);
    } while (ready < 0 && errno == EINTR);  // the signal itself may interrupt the poll
    ASSERT_EQ(ready, 1) << "no wake-up from the signal";
    EXPECT_EQ(takeExecSignalMessage(), c.message);
    // Taking a message consumes it: a second take gives 0, which also leaves nothing over for the
    // next case.
    EXPECT_EQ(takeExecSignalMessage(), 0u);
  }
  EXPECT_EQ(std::getenv("TESMARK_PID"), std::to_string(getpid()));
}

TEST(PosixPrograms, RunningTracksTheStartedProgramUntilItEnds) {
  // One second leaves time for the next line to see the program still alive.
  ASSERT_TRUE(startCommandLine("sleep 1"));
  EXPECT_TRUE(startedProgramRunning());
  EXPECT_TRUE(eventually([] { return !startedProgramRunning(); }));
}

TEST_F(PosixFiles, CommandLinesRunThroughTheShell) {
  const std::filesystem::path out = dir_ / "out.txt";
  // The &&, the pipe and the redirection mean something only to a shell; run without one, no
  // out.txt would appear.
  ASSERT_TRUE(startCommandLine("cd '" + dir_.string() + "' && echo one two | tr ' ' '-' > out.txt"));
  // Reading only after the program has ended ensures that the line is complete.
  ASSERT_TRUE(eventually([] { return !startedProgramRunning(); }));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "one-two");
}

TEST_F(PosixFiles, TheDesktopHandlerGetsTheTargetAsOneArgument) {
  // A stand-in for xdg-open, first on PATH, that records the arguments it was given.
  const std::filesystem::path fake = dir_ / "xdg-open";
  const std::filesystem::path record = dir_ / "args.txt";
  {
    std::ofstream script(fake);
    // The record is written under a .tmp name and then renamed, so once it exists it is whole. It
    // holds the argument count, then the first argument.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << ".tmp'\nmv '"
           << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir_.string() + ":" + oldPath).c_str(), 1);
  // The space, semicolon, quotes and $HOME would each be acted on by a shell; arriving unchanged
  // as one argument shows that none took part.
  const std::string target = "my file; touch '" + (dir_ / "injected").string() + "' $HOME";
  const bool started = openWithDesktopHandler(target);
  // Restored ahead of the ASSERT, which leaves the test on failure and would pass the altered PATH
  // on to later tests.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(started);

  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record); }));
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n" + target + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "injected"));
}

TEST_F(PosixFiles, ModulesLoadFromTheCurrentFolderOrTheSystem) {
  void* libm = loadSharedModule("libm.so.6");
  ASSERT_NE(libm, nullptr);
  void* cosine = sharedModuleSymbol(libm, "cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(sharedModuleSymbol(libm, "no_such_export"), nullptr);

  // A bare name finds a plug-in in the current folder, which dlopen alone would not search.
  Dl_info info{};
  // dladdr names the file that holds `cos`; a copy of it serves as a plug-in that is sure to be
  // loadable.
  ASSERT_NE(dladdr(cosine, &info), 0);
  std::filesystem::copy_file(info.dli_fname, dir_ / "plugin.so");
  const std::filesystem::path oldFolder = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  void* plugin = loadSharedModule("plugin.so");
  std::filesystem::current_path(oldFolder);
  EXPECT_NE(plugin, nullptr);

  EXPECT_EQ(loadSharedModule((dir_ / "missing.so").string()), nullptr);
  EXPECT_EQ(loadSharedModule(""), nullptr);
  EXPECT_EQ(sharedModuleSymbol(nullptr, "cos"), nullptr);
  unloadSharedModule(plugin);
  unloadSharedModule(libm);
  unloadSharedModule(nullptr);
}

}  // namespace
}  // namespace tesmark::platform
