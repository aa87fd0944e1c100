// The whole-file reader and writer: only regular files are read, never past the caller's bound
// and never blocking; writes leave the old file or the new one and no temporary behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "platform/file_write.h"
#include "support/script_runner.h"

namespace tesmark::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileRead, OnlyRegularFilesWithinTheBound) {
  testing::GameFolder folder;
  const fs::path dir = folder.dir;
  std::ofstream(dir / "ten") << "0123456789";
  std::ofstream(dir / "empty");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "ten", dir / "link");
  struct Case {
    fs::path path;
    size_t limit;
    std::optional<std::string> bytes;
    ReadFailure why = ReadFailure::Failed;
  } cases[] = {
      {dir / "ten", 10, "0123456789"},
      {dir / "ten", 100, "0123456789"},
      {dir / "link", 10, "0123456789"},
      {dir / "empty", 0, ""},
      {dir / "ten", 9, std::nullopt, ReadFailure::TooLarge},
      {dir / "missing", 10, std::nullopt, ReadFailure::Missing},
      {dir / "folder", 10, std::nullopt, ReadFailure::NotRegular},
      {dir / "fifo", 10, std::nullopt, ReadFailure::NotRegular},  // opened without waiting for a writer
      {"/dev/zero", 10, std::nullopt, ReadFailure::NotRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " bound " + std::to_string(c.limit));
    ReadFailure why = ReadFailure::Failed;
    EXPECT_EQ(readFileWhole(c.path, c.limit, &why), c.bytes);
    if (!c.bytes) {
      EXPECT_EQ(why, c.why);
    }
  }
}

// A file named on the command line may be a pipe (`--events <(...)`), read to its end and still
// within the bound; a folder stays refused.
TEST(FileRead, StreamsWhenTheCallerAcceptsThem) {
  testing::GameFolder folder;
  const fs::path fifo = folder.dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo) << "100 click 1 2\n"; });
  EXPECT_EQ(readFileWhole(fifo, 100, nullptr, ReadSource::FileOrStream), "100 click 1 2\n");
  writer.join();
  std::thread longWriter([&] { std::ofstream(fifo) << std::string(200, 'x'); });
  ReadFailure why{};
  EXPECT_EQ(readFileWhole(fifo, 100, &why, ReadSource::FileOrStream), std::nullopt);
  EXPECT_EQ(why, ReadFailure::TooLarge);
  longWriter.join();
  EXPECT_EQ(readFileWhole(folder.dir, 100, nullptr, ReadSource::FileOrStream), std::nullopt);
}

TEST(FileWrite, ReplacesWholeAndLeavesNoTemporary) {
  testing::GameFolder folder;
  const fs::path target = folder.dir / "data.dat";
  std::ofstream(target) << "old";
  EXPECT_TRUE(writeFileWhole(target, std::string_view("new bytes")));
  EXPECT_EQ(readFileWhole(target, 100), "new bytes");
  EXPECT_TRUE(writeFileWhole(target, [](std::ostream& out) { out << "streamed"; }));
  EXPECT_EQ(readFileWhole(target, 100), "streamed");
  // A folder in the way: the write fails and nothing is left beside it.
  fs::create_directories(folder.dir / "busy" / "inside");
  EXPECT_FALSE(writeFileWhole(folder.dir / "busy", std::string_view("x")));
  EXPECT_FALSE(writeFileWhole(folder.dir / "no-such-folder" / "f", std::string_view("x")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"busy", "data.dat"}));
}

TEST(FileWrite, StaleTemporariesOfItsOwnFormAreRemoved) {
  testing::GameFolder folder;
  for (const char* name : {"kidoku.dat.Ab3dE9.tesmark-tmp", "save1.dat.zzzzzz.tesmark-tmp", "keep.tmp",
                           "keep.tesmark-tmp", "kidoku.dat.tmp", "keep.Ab3dE9.tesmark-tmpx"}) {
    std::ofstream(folder.dir / name) << "x";
  }
  EXPECT_EQ(removeStaleWriteTemporaries(folder.dir), 2);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keep.Ab3dE9.tesmark-tmpx", "keep.tesmark-tmp", "keep.tmp",
                                             "kidoku.dat.tmp"}));
}

}  // namespace
}  // namespace tesmark::platform
