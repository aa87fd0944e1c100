/*
 * Checks which players stopAllSound and stopSoundAtExit tell to stop, and in what order. A
 * recording platform handed to the engine turns each stop call into a text. The tests set loop
 * flags on `e.sound`, call the function and compare the collected list.
 */
#include "audio/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/test_platform.h"

namespace tesmark {
namespace {

// Records which players were told to stop.
class StopRecorder : public testing::TestPlatform {
 public:
  void musicStop() override { stops.push_back("music"); }
  void cdStop() override { stops.push_back("cd"); }
  void waveStop() override { stops.push_back("wave"); }
  void channelStop(int channel) override { stops.push_back("channel " + std::to_string(channel)); }
  std::vector<std::string> stops;
};

struct StopCase {
  const char* what;
  bool loops;
  bool waveLoops;
  std::vector<std::string> expected;
};

TEST(StopAllSound, StopsLoopingWaveAndChannelsOnlyWhenAsked) {
  const StopCase cases[] = {
      {"without the flag sounds played once and looping ones go on", false, true,
       {"cd", "music"}},
      {"with the flag the looping wave and channels stop", true, true,
       {"cd", "music", "wave", "channel 3", "channel 49"}},
      {"with the flag a wave played once goes on", true, false,
       {"cd", "music", "channel 3", "channel 49"}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    StopRecorder p;
    Engine e(p, {});
    e.sound->waveLoops = c.waveLoops;
    // Two channels, so that the expected list also fixes their order, 3 before 49.
    e.sound->channelLoops[3] = e.sound->channelLoops[49] = true;
    stopAllSound(e, c.loops);
    EXPECT_EQ(p.stops, c.expected);
    // Every loop is forgotten: a second stop finds nothing looping.
    p.stops.clear();
    // Asks with the flag set even when the first call did not, so a loop flag left over from that
    // call would show here as an extra stop.
    stopAllSound(e, true);
    EXPECT_EQ(p.stops, (std::vector<std::string>{"cd", "music"}));
  }
}

TEST(StopAllSound, AtExitEverySoundStops) {
  StopRecorder p;
  Engine e(p, {});
  stopSoundAtExit(e);
  // The 3 are cd, music and wave; the rest is one stop per channel, though the test marked nothing
  // as looping.
  EXPECT_EQ(p.stops.size(), 3u + platform::Platform::kChannels);
  EXPECT_EQ(p.stops[2], "wave");
}

}  // namespace
}  // namespace tesmark
