// Games as players download them and authors write them: names that climb out of the game
// folder, folders and FIFOs where files belong, memory ceilings, a picture that repeats its
// scans, a script that never waits. Each runs through `tesmark --headless` and must end with
// its exit status and the first line of its report; nothing outside the game may change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <jpeglib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "resources/archive_writer.h"
#include "support/script_runner.h"

extern char** environ;

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The 54 bytes of a 24-bit BMP's headers claiming width x height, with no pixels after them.
std::string bmpHeaders(uint32_t width, uint32_t height) {
  std::string b(54, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  b[26] = 1;
  b[28] = 24;
  return b;
}

// A progressive JPEG of 64 x 64 whose last scan comes `repeats` more times before its end.
std::string progressiveJpeg(int repeats) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = 64;
  cinfo.image_height = 64;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(64 * 3);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64 * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  std::free(out);
  jpeg_destroy_compress(&cinfo);
  // The last scan runs from the last start-of-scan marker to the end-of-image marker.
  const size_t lastScan = jpeg.rfind("\xFF\xDA");
  const size_t end = jpeg.size() - 2;
  std::string scan = jpeg.substr(lastScan, end - lastScan);
  std::string repeated;
  for (int i = 0; i < repeats; ++i) repeated += scan;
  jpeg.insert(end, repeated);
  return jpeg;
}

struct Outcome {
  int status = -1;
  std::string firstLines;  // the first two lines of standard error: title and message
};

// Runs `tesmark --headless ARGS GAME` from `scratch`, in a shell that may set limits first.
Outcome runTesmark(const fs::path& scratch, const fs::path& game, const std::string& args,
                   const std::string& shellPrefix = "") {
  const fs::path err = scratch / "stderr";
  const std::string command = shellPrefix + "cd '" + scratch.string() + "' && '" + TESMARK_BINARY_DIR +
                              "/tesmark' --headless " + args + " '" + game.string() + "' >/dev/null 2>'" +
                              err.string() + "' </dev/null";
  const int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::string text = readFile(err);
  const size_t first = text.find('\n');
  const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  o.firstLines = text.substr(0, second);
  return o;
}

// A game folder inside a scratch folder, so that names climbing out land in the scratch
// folder, where a file "outside" waits to be emptied or removed.
class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    game = root.dir / "game";
    fs::create_directories(game);
    writeBytes(root.dir / "outside", "keep me");
  }
  void writeScript(const std::string& body, const std::string& define = "") {
    writeBytes(game / "0.txt", platform::utf8ToSjis(oneFileGame(body, define)));
  }
  GameFolder root;
  fs::path game;
};

TEST_F(Hostile, TableOfHostileGames) {
  const std::string outside = (root.dir / "outside").string();
  struct Case {
    const char* what;
    std::string body;
    std::function<void(const fs::path& game)> prepare;
    int status;
    std::string firstLines;  // title, line feed, message; empty: no report
    std::string args = "";
  };
  const auto escaping = [](const std::string& name) {
    return "エラー\nファイル名" + name + "はゲームフォルダの外を指しています。";
  };
  const auto folder = [](const char* name) {
    return [name](const fs::path& g) { fs::create_directories(g / name); };
  };
  const auto fifo = [](const char* name) {
    return [name](const fs::path& g) { ASSERT_EQ(mkfifo((g / name).c_str(), 0600), 0); };
  };
  const auto file = [](const char* name, std::string bytes) {
    return [name, bytes](const fs::path& g) { writeBytes(g / name, bytes); };
  };
  const std::vector<Case> cases = {
      {"filecreate climbing out", "filecreate \"../outside\"", {}, 1, escaping("../outside")},
      {"filecreate climbing out with backslashes", "filecreate \"sub\\..\\..\\outside\"", {}, 1,
       escaping("sub\\..\\..\\outside")},
      {"filecreate with an absolute name", "filecreate \"" + outside + "\"", {}, 1, escaping(outside)},
      {"fileremove climbing out", "fileremove \"..\\outside\"", {}, 1, escaping("..\\outside")},
      {"fileremove with an absolute name", "fileremove \"" + outside + "\"", {}, 1, escaping(outside)},
      {"fileremove through a link out of the folder", "fileremove \"link/outside\"",
       [&](const fs::path& g) { fs::create_directory_symlink(root.dir, g / "link"); }, 1,
       escaping("link/outside")},
      {"getini of a file outside", "getini $0,\"../outside\",\"s\",\"k\"", {}, 1, escaping("../outside")},
      {"a picture outside", "bg \"../outside.bmp\",1", {}, 1, escaping("../outside.bmp")},
      {"a name inside that passes through ..", "filecreate \"sub/../made.txt\"", {}, 0, ""},
      {"a folder where script 1 is", "mov %0,1", folder("1.txt"), 0, ""},
      {"a FIFO where script 1 is", "mov %0,1", fifo("1.txt"), 0, ""},
      {"a folder where a picture is", "bg \"a.bmp\",1", folder("a.bmp"), 1,
       "ロードエラー\nファイルa.bmpを開けません。"},
      {"a FIFO where a picture is", "bg \"a.bmp\",1", fifo("a.bmp"), 1, "ロードエラー\nファイルa.bmpを開けません。"},
      {"a link to a device where a picture is", "bg \"a.bmp\",1",
       [](const fs::path& g) { fs::create_symlink("/dev/zero", g / "a.bmp"); }, 1,
       "ロードエラー\nファイルa.bmpを開けません。"},
      {"a folder where an INI file is", "getini $0,\"a.ini\",\"s\",\"k\"", folder("a.ini"), 0, ""},
      {"a FIFO where an INI file is", "getini $0,\"a.ini\",\"s\",\"k\"", fifo("a.ini"), 0, ""},
      {"a string doubled without end", "mov $0,\"0123456789\"\n*double\nadd $0,$0\ngoto *double", {}, 1,
       "エラー\n文字変数が長すぎます（上限65536バイト）。"},
      {"arrays past the total", "", {}, 1, "エラー\n配列が大きすぎます（全配列で上限16777216要素）。"},
      {"a BMP header claiming 6500 x 6500", "lsp 1,\"huge.bmp\",0,0", file("huge.bmp", bmpHeaders(6500, 6500)),
       1, "エラー\n画像が大きすぎます（6500×6500、上限33554432画素）。"},
      {"a JPEG repeating one scan 1000 times", "bg \"scans.jpg\",1", file("scans.jpg", progressiveJpeg(1000)), 1,
       "エラー\nロード失敗!"},
      {"the same JPEG with its scans once", "bg \"scans.jpg\",1", file("scans.jpg", progressiveJpeg(0)), 0, ""},
      {"a script file of 1 GiB (sparse)", "mov %0,1",
       [](const fs::path& g) {
         std::ofstream(g / "1.txt");
         fs::resize_file(g / "1.txt", uint64_t{1} << 30);
       },
       1, "エラー\nシナリオが長すぎます。"},
      {"a loop without waits under the statement budget", "*spin\ngoto *spin", {}, 3, "",
       "--until-statements 100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game);
    fs::create_directories(game);
    writeBytes(root.dir / "outside", "keep me");
    if (std::string(c.what) == "arrays past the total") {
      writeScript("", "dim ?1[8388607]\ndim ?2[8388608]\n");
    } else {
      writeScript(c.body);
    }
    if (c.prepare) c.prepare(game);
    const Outcome o = runTesmark(root.dir, game, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.firstLines, c.firstLines);
    EXPECT_EQ(readFile(root.dir / "outside"), "keep me");
  }
}

TEST_F(Hostile, RunningOutOfMemoryIsAFatalErrorReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
#endif
  // Sprites of 4096 x 4096 (48 MiB each, below both picture ceilings) until the address space
  // that the shell allows runs out.
  writeBytes(game / "big.bmp", bmpHeaders(4096, 4096));
  writeScript("for %1=0 to 255\nlsp %1,\"big.bmp\",0,0\nnext");
  const Outcome o = runTesmark(root.dir, game, "", "ulimit -v 600000; ");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.firstLines, "エラー\nメモリが足りません。");
}

TEST_F(Hostile, StaleWriteTemporariesAreRemovedAtStart) {
  writeBytes(game / "kidoku.dat.a1B2c3.tesmark-tmp", "half");
  writeBytes(game / "notes.tmp", "the game's own");
  writeScript("mov %0,1");
  EXPECT_EQ(runTesmark(root.dir, game, "").status, 0);
  EXPECT_FALSE(fs::exists(game / "kidoku.dat.a1B2c3.tesmark-tmp"));
  EXPECT_TRUE(fs::exists(game / "notes.tmp"));
}

TEST_F(Hostile, ReadMarksThatCannotBeWrittenAreSaid) {
  writeScript("既読@", "kidokuskip\n");
  fs::create_directory(game / "kidoku.dat");  // the rename over it fails
  fs::create_directory(game / "kidoku.dat" / "x");
  std::ofstream(root.dir / "events.txt") << "3000 click 10 10\n";
  const Outcome o = runTesmark(root.dir, game, "--events events.txt");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstLines.substr(0, o.firstLines.find('\n')),
            "tesmark: ファイルkidoku.datに書き込めません。フォルダが書き込み禁止か、ディスクが一杯です。");
}

// SIGTERM, SIGINT and SIGHUP end the engine as closing the window does: the read marks are
// written, the private temporary folder goes, and the status tells the signal.
TEST_F(Hostile, StopSignalsShutDownInOrder) {
  // A picture extracted from a plain archive makes the temporary folder; then the script spins.
  const auto archive = buildPlainArchive({{"a.bmp", [] {
                                             std::string b = bmpHeaders(2, 2) + std::string(16, '\0');
                                             return std::vector<uint8_t>(b.begin(), b.end());
                                           }()}});
  ASSERT_TRUE(archive);
  writeBytes(game / "data.sar", std::string(archive->begin(), archive->end()));
  writeScript("bg \"a.bmp\",1\n既読の行\n*spin\ngoto *spin", "kidokuskip\narc \"data.sar|tsmunarc.dll\"\n");
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    const fs::path temp = root.dir / ("tmp" + std::to_string(signalNumber));
    fs::create_directories(temp);
    fs::remove(game / "kidoku.dat");
    const std::string binary = std::string(TESMARK_BINARY_DIR) + "/tesmark";
    const std::string tmpdir = "TMPDIR=" + temp.string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).substr(0, 7) != "TMPDIR=") env.push_back(*e);
    }
    env.push_back(const_cast<char*>(tmpdir.c_str()));
    env.push_back(nullptr);
    std::vector<std::string> args = {binary, "--headless", game.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (root.dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The engine is in its loop once its temporary folder exists.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fs::is_empty(temp) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(fs::is_empty(temp)) << readFile(root.dir / "stderr");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending in order";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    EXPECT_TRUE(fs::is_empty(temp));
    const std::string marks = readFile(game / "kidoku.dat");
    EXPECT_FALSE(marks.empty());
    EXPECT_NE(marks.find_first_not_of('\0'), std::string::npos) << "no statement marked read";
  }
}

}  // namespace
}  // namespace tesmark::testing
