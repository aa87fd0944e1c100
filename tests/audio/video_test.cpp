// Videos played headless: a small AVI (MJPEG, PCM) and an MPEG-1 program stream (with B-frames,
// so its last frames come only from the flushed decoder), made here with FFmpeg's encoders.
// Their length passes on the virtual clock, their frames reach the window picture, and the
// audio log shows the stream "video" (the first statement runs at 505 ms).
#include <gtest/gtest.h>

#include <fstream>

#include "graphics/surface.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "resources/resolve.h"
#include "support/script_runner.h"
#include "support/sound_files.h"
#include "support/video_files.h"

namespace tesmark::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> logLines(const fs::path& log) {
  std::ifstream in(log);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct VideoGame {
  GameFolder folder;
  fs::path log = folder.dir / "audio.log";

  VideoGame() {
    std::string error;
    EXPECT_TRUE(writeTestVideo((folder.dir / "movie.avi").string(), smallAvi(), error)) << error;
    EXPECT_TRUE(writeTestVideo((folder.dir / "movie.mpg").string(), smallMpeg(), error)) << error;
  }

  RunResult run(const std::string& body, const std::string& events = "", const std::string& define = "") {
    folder.write("0.txt", oneFileGame(body, define));
    return runGameHeadless(folder, events, 600000, [&](Engine& e) {
      static_cast<platform::HeadlessPlatform&>(e.platform).openAudioLog(log.string());
    });
  }

  // The grey at the middle of the top half and of the bottom half of a shot.
  std::pair<int, int> greys(const std::string& shot, int width = 640, int height = 480) const {
    Surface s;
    EXPECT_EQ(s.loadBmpFile((folder.dir / shot).string()), BmpStatus::Ok) << shot;
    EXPECT_EQ(s.picture.width, width);
    EXPECT_EQ(s.picture.height, height);
    if (s.picture.width != width || s.picture.height != height) return {-1, -1};
    return {s.picture.row(height / 4)[width / 2 * 3 + 1], s.picture.row(height * 3 / 4)[width / 2 * 3 + 1]};
  }
};

// The grey a frame's luma shows as: MJPEG is full range, MPEG-1 studio range.
int shownGrey(int frame, bool fullRange) {
  const int y = videoGrey(frame);
  return fullRange ? y : (y - 16) * 255 / 219;
}

struct PlayCase {
  const char* name;
  const char* command;  // %s: the file
  const char* file;
  int lengthMs;
  int frames;
  bool fullRange;
};

const PlayCase kPlayCases[] = {
    {"AviToItsEnd", "avi \"%s\",0", "movie.avi", 1000, 10, true},
    {"MpegToItsEnd", "mpegplay \"%s\",0", "movie.mpg", 1000, 25, false},
    {"Mpegplay2ToItsEnd", "mpegplay2 %%0,\"%s\",0", "movie.mpg", 1000, 25, false},
};

void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class VideoPlays : public ::testing::TestWithParam<PlayCase> {};

void playAndLook(const PlayCase& c) {
  VideoGame g;
  char command[128];
  std::snprintf(command, sizeof command, c.command, c.file);
  const int frameMs = c.lengthMs / c.frames;
  const int lastFrameAt = 505 + frameMs * (c.frames - 1);
  const std::string dir = g.folder.dir.string() + "/";
  std::string events = "510 shot " + dir + "first.bmp\n" + std::to_string(lastFrameAt + frameMs / 2) + " shot " + dir +
                       "last.bmp\n" + std::to_string(505 + c.lengthMs + 10) + " shot " + dir + "after.bmp\n";
  RunResult r = g.run(std::string("bg white,1\n") + command + "\nwait 100", events);
  ASSERT_EQ(r.status, 0) << r.errorTitle << r.errorMessage;

  auto [firstTop, firstBottom] = g.greys("first.bmp");
  EXPECT_NEAR(firstTop, shownGrey(0, c.fullRange), 12);
  EXPECT_NEAR(firstBottom, 0, 12);
  auto [lastTop, lastBottom] = g.greys("last.bmp");
  EXPECT_NEAR(lastTop, shownGrey(c.frames - 1, c.fullRange), 12);
  EXPECT_NEAR(lastBottom, 0, 12);
  EXPECT_EQ(g.greys("after.bmp"), std::make_pair(255, 255));

  const std::vector<std::string> log = logLines(g.log);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "{\"t\": 505, \"op\": \"start\", \"stream\": \"video\", \"file\": \"" + std::string(c.file) +
                        "\", \"loop\": false}");
  EXPECT_EQ(log[1], "{\"t\": " + std::to_string(505 + c.lengthMs) + ", \"op\": \"stop\", \"stream\": \"video\", \"why\": \"end\"}");
  if (std::string(c.command).starts_with("mpegplay2")) {
    EXPECT_EQ(r.num(0), 1);
  }
}

// Every frame is shown at its time, the last one too, for the video's whole length; then the
// engine's own picture (white here) comes back and the script goes on. The second run plays
// with FFmpeg's module loaded again, after the end of the first video unloaded it.
TEST_P(VideoPlays, FramesOnTheVirtualClock) {
  const PlayCase& c = GetParam();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    playAndLook(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Videos, VideoPlays, ::testing::ValuesIn(kPlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string stop(int t, const char* why) {
  return "{\"t\": " + std::to_string(t) + ", \"op\": \"stop\", \"stream\": \"video\", \"why\": \"" + why + "\"}";
}

// A click ends a video only when its command allows it; the sound stops by command then.
TEST(Video, ClickEndsItWhenAllowed) {
  struct Case {
    const char* body;
    std::string ends;
  };
  const Case cases[] = {
      {"avi \"movie.avi\",1", stop(800, "command")},
      {"avi \"movie.avi\",0", stop(1505, "end")},
      {"mpegplay \"movie.mpg\",1", stop(800, "command")},
      {"mpegplay2 %1,\"movie.mpg\",0", stop(1505, "end")},
  };
  for (const Case& c : cases) {
    VideoGame g;
    RunResult r = g.run(c.body, "800 click 10 10\n");
    ASSERT_EQ(r.status, 0) << c.body << r.errorMessage;
    const std::vector<std::string> log = logLines(g.log);
    ASSERT_EQ(log.size(), 2u) << c.body;
    EXPECT_EQ(log[1], c.ends) << c.body;
  }
}

// The window's close button works while a video plays: once confirmed, the program ends and
// stopping every sound closes the video.
TEST(Video, ClosingTheWindowStopsIt) {
  VideoGame g;
  RunResult r = g.run("avi \"movie.avi\",0\nwait 5000", "800 answer yes\n800 close\n");
  EXPECT_EQ(r.status, 0) << r.errorMessage;
  const std::vector<std::string> log = logLines(g.log);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], stop(800, "command"));
}

// The 100 ms timer runs while a video plays: music of 300 ms keeps looping under it and still
// plays when the video is over.
TEST(Video, TimersKeepTheMusicLooping) {
  VideoGame g;
  g.folder.write("music.wav", pcmWave(300), true);
  RunResult r = g.run("mp3loop \"music.wav\"\nmpegplay \"movie.mpg\",0\nmp3 \"\"");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  const std::vector<std::string> log = logLines(g.log);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], stop(1505, "end"));
  EXPECT_EQ(log[3], "{\"t\": 1505, \"op\": \"stop\", \"stream\": \"music\", \"why\": \"command\"}");
}

// A video held only in arc.tma plays from its extracted file, which is gone once it has played.
TEST(Video, FromAnArchiveDeletesTheExtractedFile) {
  VideoGame g;
  std::ifstream in(g.folder.dir / "movie.mpg", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  {
    std::ofstream out(g.folder.dir / "arc.tma", std::ios::binary);
    const auto archive = buildTmaArchive({storedEntry(normaliseArchiveName("packed.mpg"), bytes)});
    ASSERT_TRUE(archive);
    out.write(reinterpret_cast<const char*>(archive->data()), static_cast<std::streamsize>(archive->size()));
  }
  std::vector<bool> extractedLeft;
  g.folder.write("0.txt", oneFileGame("mpegplay2 %0,\"packed.mpg\",0\nあ", "tma\n"));
  RunResult r = runGameHeadless(g.folder, "", 600000, [&](Engine& e) {
    static_cast<platform::HeadlessPlatform&>(e.platform).openAudioLog(g.log.string());
    e.textSink = [&e, &extractedLeft](std::string_view) {
      const auto& folder = e.resources.temporary.path();
      extractedLeft.push_back(folder && fs::exists(*folder / "packed.mpg"));
    };
  });
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  EXPECT_EQ(r.num(0), 1);
  EXPECT_EQ(extractedLeft, std::vector<bool>{false});
  const std::vector<std::string> log = logLines(g.log);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], stop(1505, "end"));
}

// `ie` hands the page of the game folder to the desktop; headless there is none, so it goes on
// at once. A page that is not there opens nothing.
TEST(Video, PageGoesToTheDesktop) {
  VideoGame g;
  g.folder.write("help/page.html", "<p>hello</p>", true);
  RunResult r = g.run("ie \"help\\page.html\"\nie \"missing.html\"");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  ASSERT_EQ(r.headless->desktopRequests().size(), 1u);
  EXPECT_TRUE(fs::equivalent(r.headless->desktopRequests()[0], g.folder.dir / "help/page.html"))
      << r.headless->desktopRequests()[0];
  EXPECT_EQ(r.engine->platform.clock().ticks(), 505u);
}

// An 800 x 600 screen gets the frames scaled to 800 x 600.
TEST(Video, ScaledToAnEightHundredScreen) {
  VideoGame g;
  const std::string shot = (g.folder.dir / "big.bmp").string();
  g.folder.write("0.txt", ";mode800\n" + oneFileGame("avi \"movie.avi\",0"));
  RunResult r = runGameHeadless(g.folder, "600 shot " + shot + "\n");
  ASSERT_EQ(r.status, 0) << r.errorMessage;
  auto [top, bottom] = g.greys("big.bmp", 800, 600);
  EXPECT_NEAR(top, shownGrey(0, true), 12);
  EXPECT_NEAR(bottom, 0, 12);
}

// Files that cannot be played, or that end early: the command's error or a quiet end, and a
// truncated video plays what it holds.
TEST(Video, BadFiles) {
  struct Case {
    const char* name;
    const char* body;
    int status;
    const char* title;
    int result;  // %0 after the run, -1: not looked at
    size_t logLines;
    const char* define = "";
  };
  const Case cases[] = {
      {"NotAVideo", "avi \"junk.avi\",0", 1, "AVI Error 1", -1, 0},
      {"NotAVideoQuietly", "mpegplay2 %0,\"junk.avi\",0", 0, "", 0, 0},
      {"SoundOnly", "mpegplay2 %0,\"sound.wav\",0", 0, "", 0, 0},
      {"Empty", "mpegplay2 %0,\"empty.mpg\",0", 0, "", 0, 0},
      {"TruncatedMpeg", "mpegplay2 %0,\"cut.mpg\",0", 0, "", 1, 2},
      {"TruncatedAvi", "avi \"cut.avi\",0", 0, "", -1, 2},
      {"Missing", "mpegplay \"nowhere.mpg\",0", 1, "ロードエラー", -1, 0},
      {"MissingWithNoLoadError", "mpegplay2 %0,\"nowhere.mpg\",0", 0, "", 1, 0, "noloaderror\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoGame g;
    std::string junk(5000, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 7919 % 251);
    g.folder.write("junk.avi", junk, true);
    g.folder.write("sound.wav", pcmWave(500), true);
    g.folder.write("empty.mpg", "", true);
    for (const char* name : {"movie.mpg", "movie.avi"}) {
      std::ifstream in(g.folder.dir / name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      g.folder.write(std::string("cut") + (name + 5), bytes.substr(0, bytes.size() * 2 / 5), true);
    }
    RunResult r = g.run(std::string("%0 = 7\n") + c.body, "", c.define);
    EXPECT_EQ(r.status, c.status) << r.errorMessage;
    EXPECT_EQ(r.errorTitle, c.title);
    if (c.result >= 0) {
      EXPECT_EQ(r.num(0), c.result);
    }
    const std::vector<std::string> log = logLines(g.log);
    ASSERT_EQ(log.size(), c.logLines);
    if (c.logLines == 2) {
      EXPECT_NE(log[1].find("\"why\": \"end\""), std::string::npos) << log[1];
      EXPECT_LT(std::stoi(log[1].substr(6)), 1505) << log[1];  // before the whole video would have
    }
  }
}

}  // namespace
}  // namespace tesmark::testing
