// The bundled demo game plays to its end when the player keeps clicking, and what it shows is
// not a black screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "support/script_runner.h"

namespace tesmark::testing {
namespace {

TEST(DemoGame, PlaysToTheEndWithClicks) {
  GameFolder scratch;
  {
    std::ofstream events(scratch.dir / "events.txt");
    events << "9000 shot title.bmp\n";
    for (int t = 3000; t < 120000; t += 1500) events << t << " click 320 240\n";
  }
  std::string command = "cd '" + scratch.dir.string() + "' && '" + TESMARK_BINARY_DIR +
                        "/tesmark' --headless --events events.txt --until-ms 200000 --audio-log audio.log '" + TESMARK_SOURCE_DIR +
                        "/examples/demo' 2>stderr.txt";
  int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  std::ifstream err(scratch.dir / "stderr.txt");
  EXPECT_EQ(WEXITSTATUS(raw), 0) << std::string((std::istreambuf_iterator<char>(err)), {});

  std::ifstream shot(scratch.dir / "title.bmp", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(shot)), {});
  ASSERT_EQ(bytes.size(), 54u + 640 * 480 * 3);
  size_t lit = 0;
  for (size_t i = 54; i < bytes.size(); ++i) lit += static_cast<unsigned char>(bytes[i]) > 40;
  EXPECT_GT(lit, bytes.size() / 10) << "the title scene should be on screen";

  // Its music, effects and voiced line play, each to its end or until the script stops it.
  std::ifstream logFile(scratch.dir / "audio.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), {});
  for (const char* line : {R"("stream": "midi", "file": "hill.mid", "loop": true)",
                           R"("stream": "midi", "file": "stars.mid", "loop": true)",
                           R"("stream": "channel", "channel": 1, "file": "wind.wav")",
                           R"("stream": "channel", "channel": 0, "file": "voice\\hoshino1.wav")",
                           R"("stream": "channel", "channel": 0, "why": "end")",
                           R"("stream": "channel", "channel": 2, "file": "chime.wav")"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

}  // namespace
}  // namespace tesmark::testing
