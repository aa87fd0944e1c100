// The SDL backend's sound on SDL's dummy audio driver, which plays in real time into nothing:
// channels and the wave player signal their end, music plays MIDI through the soundfont.
#if TESMARK_HAVE_SDL

#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace tesmark::platform {
namespace {

void put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A mono 16-bit WAVE file of a 440 Hz tone.
std::string waveFile(int ms) {
  const uint32_t rate = 22050, samples = rate * ms / 1000;
  std::string out = "RIFF";
  put(out, 36 + samples * 2, 4);
  out += "WAVEfmt ";
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, rate, 4);
  put(out, rate * 2, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out += "data";
  put(out, samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) {
    put(out, static_cast<uint16_t>(std::lround(8000 * std::sin(i * 2 * M_PI * 440 / rate))), 2);
  }
  return out;
}

// A standard MIDI file with one half-second note.
std::string midiFile() {
  const char track[] = {0x00, char(0x90), 0x3C, 0x64,       0x60, char(0x80),
                        0x3C, 0x40,       0x00, char(0xFF), 0x2F, 0x00};
  std::string out("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
  out += std::string("MTrk\0\0\0", 7) + static_cast<char>(sizeof track);
  out.append(track, sizeof track);
  return out;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    platform_ = createSdlPlatform();
    dir_ = std::filesystem::temp_directory_path() / ("tesmark_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    shortSound_ = write("short.wav", waveFile(100));
  }
  void TearDown() override {
    platform_.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Sleeps until `done` holds, for at most `ms`; returns whether it came.
  bool within(uint32_t ms, const std::function<bool()>& done) {
    for (uint32_t waited = 0; !done(); waited += 10) {
      if (waited >= ms) return false;
      platform_->clock().sleep(10);
    }
    return true;
  }

  std::unique_ptr<Platform> platform_;
  std::filesystem::path dir_;
  std::string shortSound_;
};

TEST_F(SdlAudioTest, ChannelsSignalTheirOwnEnd) {
  ASSERT_TRUE(platform_->channelPlay(49, write("long.wav", waveFile(3000)), false));
  ASSERT_TRUE(platform_->channelPlay(3, shortSound_, false));
  EXPECT_TRUE(platform_->channelPlaying(3));
  EXPECT_FALSE(platform_->channelPlaying(4));
  EXPECT_TRUE(within(3000, [&] { return !platform_->channelPlaying(3); }));
  EXPECT_TRUE(platform_->channelPlaying(49));
  platform_->channelStop(49);
  EXPECT_FALSE(platform_->channelPlaying(49));
}

TEST_F(SdlAudioTest, LoopingAndRestartedChannelsKeepPlaying) {
  ASSERT_TRUE(platform_->channelPlay(0, shortSound_, true));
  platform_->clock().sleep(400);
  EXPECT_TRUE(platform_->channelPlaying(0));
  // Starting a sound over a playing one: the old one's end must not mark the new one ended.
  ASSERT_TRUE(platform_->channelPlay(0, write("half.wav", waveFile(500)), false));
  EXPECT_TRUE(platform_->channelPlaying(0));
  platform_->clock().sleep(150);
  EXPECT_TRUE(platform_->channelPlaying(0));
  EXPECT_TRUE(within(3000, [&] { return !platform_->channelPlaying(0); }));
}

TEST_F(SdlAudioTest, BadFilesAndChannelsFail) {
  EXPECT_FALSE(platform_->channelPlay(2, (dir_ / "missing.wav").string(), false));
  EXPECT_FALSE(platform_->channelPlay(2, write("junk.wav", "RIFF junk"), false));
  EXPECT_FALSE(platform_->channelPlaying(2));
  EXPECT_FALSE(platform_->channelPlay(-1, shortSound_, false));
  EXPECT_FALSE(platform_->channelPlay(Platform::kChannels, shortSound_, false));
  EXPECT_FALSE(platform_->channelPlaying(Platform::kChannels));
  EXPECT_FALSE(platform_->wavePlay((dir_ / "missing.wav").string(), false));
  EXPECT_FALSE(platform_->musicPlay((dir_ / "missing.mid").string(), false));
}

TEST_F(SdlAudioTest, WavePlayerIsNotASoundChannel) {
  ASSERT_TRUE(platform_->wavePlay(shortSound_, false));
  EXPECT_TRUE(platform_->wavePlaying());
  for (int c = 0; c < Platform::kChannels; ++c) EXPECT_FALSE(platform_->channelPlaying(c)) << c;
  EXPECT_TRUE(within(3000, [&] { return !platform_->wavePlaying(); }));
  ASSERT_TRUE(platform_->wavePlay(shortSound_, true));
  platform_->waveStop();
  EXPECT_FALSE(platform_->wavePlaying());
}

TEST_F(SdlAudioTest, MidiMusicPlaysToItsEndOrLoops) {
  if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
    GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  }
  ASSERT_TRUE(platform_->musicPlay(write("note.mid", midiFile()), false)) << Mix_GetError();
  EXPECT_TRUE(platform_->musicPlaying());
  EXPECT_TRUE(within(10000, [&] { return !platform_->musicPlaying(); }));
  ASSERT_TRUE(platform_->musicPlay(write("loop.mid", midiFile()), true));
  platform_->clock().sleep(1200);
  EXPECT_TRUE(platform_->musicPlaying());
  platform_->musicStop();
  EXPECT_FALSE(platform_->musicPlaying());
}

TEST(SdlAudioVolume, AttenuationIsQuarterDecibels) {
  struct Case {
    int attenuation, volume;
  };
  // -25 x a hundredths of a decibel of MIX_MAX_VOLUME (128); 100 is silence.
  for (Case c : {Case{0, 128}, Case{-10, 128}, Case{40, 40}, Case{80, 13}, Case{99, 7},
                 Case{100, 0}, Case{150, 0}}) {
    EXPECT_EQ(sdl::Audio::mixVolume(c.attenuation), c.volume) << c.attenuation;
  }
}

}  // namespace
}  // namespace tesmark::platform

#endif  // TESMARK_HAVE_SDL
