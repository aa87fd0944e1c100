// The SDL backend's sound on SDL's dummy audio driver, which plays in real time into nothing,
// and on its disk driver, which writes the mixed samples to a file.
#if TESMARK_HAVE_SDL

#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "audio/wave_reader.h"
#include "platform/sdl/sdl_platform.h"
#include "support/video_files.h"

namespace tesmark::platform {
namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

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
  put(out, 1, 2);
  put(out, 1, 2);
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

WaveSound sound(int ms) {
  const std::string bytes = waveFile(ms);
  return *readWave(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A standard MIDI file with one note of `beats` quarter notes (120 beats a minute).
std::string midiFile(int beats = 1) {
  const int ticks = 0x60 * beats;
  std::string track = {0x00, char(0x90), 0x3C, 0x64};
  track += static_cast<char>(0x80 | (ticks >> 7));
  track += static_cast<char>(ticks & 0x7F);
  track += {char(0x80), 0x3C, 0x40, 0x00, char(0xFF), 0x2F, 0x00};
  std::string out("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
  out += std::string("MTrk\0\0\0", 7) + static_cast<char>(track.size());
  return out + track;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tesmark_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void start(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    platform_ = createSdlPlatform((dir_ / "audio.log").string());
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

  std::string log() {
    std::ifstream in(dir_ / "audio.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Waits until `done` holds, for at most `ms`; returns whether it came.
  bool within(uint32_t ms, const std::function<bool()>& done) {
    for (uint32_t waited = 0; !done(); waited += 10) {
      if (waited >= ms) return false;
      platform_->clock().sleep(10);
    }
    return true;
  }

  Audio& audio() { return platform_->audio(); }

  std::unique_ptr<Platform> platform_;
  std::filesystem::path dir_;
};

TEST_F(SdlAudioTest, ChannelsSignalTheirOwnEndAndLoop) {
  start("dummy");
  ASSERT_TRUE(audio().loadChannel(49, sound(3000), "long.wav"));
  ASSERT_TRUE(audio().loadChannel(3, sound(100), "short.wav"));
  ASSERT_TRUE(audio().loadChannel(0, sound(100), "voice.wav"));
  EXPECT_FALSE(audio().channelPlaying(3));  // loaded, not played
  ASSERT_TRUE(audio().playChannel(49, false));
  ASSERT_TRUE(audio().playChannel(3, false));
  ASSERT_TRUE(audio().playChannel(0, true));
  EXPECT_TRUE(audio().channelPlaying(3));
  EXPECT_TRUE(within(3000, [&] { return !audio().channelPlaying(3); }));
  EXPECT_TRUE(audio().channelPlaying(49));
  EXPECT_TRUE(audio().channelPlaying(0));  // loops
  // Played again after its end: the sound is still held.
  ASSERT_TRUE(audio().playChannel(3, false));
  EXPECT_TRUE(audio().channelPlaying(3));
  audio().releaseChannel(49);
  audio().releaseChannel(0);
  EXPECT_FALSE(audio().channelPlaying(49));
  EXPECT_FALSE(audio().playChannel(49, false));
  EXPECT_FALSE(audio().loadChannel(50, sound(100), "x.wav"));
  EXPECT_FALSE(audio().playChannel(-1, false));
  const std::string text = log();
  EXPECT_NE(text.find(R"("op": "stop", "stream": "channel", "channel": 3, "why": "end"})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("op": "stop", "stream": "channel", "channel": 49, "why": "command"})"), std::string::npos) << text;
}

TEST_F(SdlAudioTest, StreamsPlayOnceAndRestart) {
  start("dummy");
  ASSERT_TRUE(audio().playWave(sound(100), "w.wav", true));
  EXPECT_TRUE(audio().playing(Stream::Wave));
  EXPECT_TRUE(within(3000, [&] { return !audio().playing(Stream::Wave); }));
  ASSERT_TRUE(audio().restart(Stream::Wave));
  EXPECT_TRUE(audio().playing(Stream::Wave));
  audio().stop(Stream::Wave);
  EXPECT_FALSE(audio().restart(Stream::Wave));
  EXPECT_FALSE(audio().playFile(Stream::Music, (dir_ / "missing.ogg").string(), "m", false));
  ASSERT_TRUE(audio().playFile(Stream::Cd, write("track02.wav", waveFile(100)), "track:2", false));
  EXPECT_TRUE(within(3000, [&] { return !audio().playing(Stream::Cd); }));
  // The track's end is the completion notice.
  Message m;
  bool notice = false;
  while (platform_->input().peekMessage(m, true)) notice |= m.id == kMsgMciNotify;
  EXPECT_TRUE(notice);
  if (std::filesystem::exists(kSoundFont)) {
    ASSERT_TRUE(audio().playFile(Stream::Midi, write("note.mid", midiFile()), "note.mid", false));
    ASSERT_TRUE(audio().playFile(Stream::Music, write("m.wav", waveFile(9000)), "m.wav", false));
    EXPECT_TRUE(within(8000, [&] { return !audio().playing(Stream::Midi); }));
    EXPECT_TRUE(audio().playing(Stream::Music));  // beside the MIDI
    audio().fadeOut(Stream::Music, 200);
    EXPECT_TRUE(within(2000, [&] { return !audio().playing(Stream::Music); }));
  }
  const std::string text = log();
  // A looping sound logs its start once and no end; the wave player's restart is not a start.
  EXPECT_EQ(text.find(R"("stream": "wave", "why": "end")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("stream": "cd", "why": "end")"), std::string::npos) << text;
  if (std::filesystem::exists(kSoundFont)) {
    EXPECT_NE(text.find(R"("stream": "midi", "why": "end")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("stream": "music", "why": "command")"), std::string::npos) << text;
  }
}

// The MIDI synthesiser's output reaches the device: SDL's disk driver writes what it mixed. The
// piece is played after one that was stopped at once, which gave the synthesiser back.
TEST_F(SdlAudioTest, MidiIsMixedIntoTheDeviceOutput) {
  if (!std::filesystem::exists(kSoundFont)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  const std::string output = (dir_ / "mixed.raw").string();
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  start("disk");
  const std::string piece = write("note.mid", midiFile(4));
  ASSERT_TRUE(audio().playFile(Stream::Midi, piece, "note.mid", false));
  audio().stop(Stream::Midi);
  ASSERT_TRUE(audio().playFile(Stream::Midi, piece, "note.mid", false));
  // The device writes 176400 bytes a second in real time: wait for 0.7 s of them, however
  // long a loaded machine takes to write them.
  std::error_code ec;
  EXPECT_TRUE(within(10000, [&] { return std::filesystem::file_size(output, ec) >= 123480 && !ec; }));
  platform_.reset();  // closes the device and the file
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream in(output, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 44100u);  // at least a quarter second of 16-bit stereo
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
  double energy = 0;
  int peak = 0;
  for (size_t i = 0; i < bytes.size() / 2; ++i) {
    energy += static_cast<double>(samples[i]) * samples[i];
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  const double rms = std::sqrt(energy / (bytes.size() / 2));
  EXPECT_GT(peak, 500);
  EXPECT_GT(rms, 50.0);
}

// A video's sound goes through the mixer at the music volume, and its start and end are logged.
TEST_F(SdlAudioTest, VideoSoundIsMixedAtTheMusicVolume) {
  std::string error;
  const std::string video = (dir_ / "movie.avi").string();
  ASSERT_TRUE(testing::writeTestVideo(video, testing::smallAvi(), error)) << error;
  for (int attenuation : {0, 100}) {
    SCOPED_TRACE(attenuation);
    const std::string output = (dir_ / "mixed.raw").string();
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    start("disk");
    audio().setVolume(VolumeClass::Music, attenuation);
    std::unique_ptr<VideoPlayback> playback = platform_->video().open(video, "movie.avi", 160, 120, error);
    ASSERT_TRUE(playback) << error;
    EXPECT_TRUE(audio().playing(Stream::Video));
    const uint32_t begin = platform_->clock().ticks();
    EXPECT_TRUE(within(3000, [&] {
      playback->advance(platform_->clock().ticks() - begin);
      return playback->ended();
    }));
    EXPECT_FALSE(audio().playing(Stream::Video));
    playback.reset();
    platform_.reset();
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    int peak = 0;
    for (size_t i = 0; i < bytes.size() / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    if (attenuation == 0) {
      EXPECT_GT(peak, 5000);  // the mono tone of 8000, spread over two channels at -3 dB
    } else {
      EXPECT_EQ(peak, 0);
    }
    EXPECT_NE(log().find("\"stream\": \"video\", \"why\": \"end\""), std::string::npos) << log();
  }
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
