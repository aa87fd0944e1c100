// How long the headless mixer lets each kind of sound file play.
#include "platform/sound_length.h"

#include <gtest/gtest.h>

#include "support/sound_files.h"

namespace tesmark::testing {
namespace {

// The low `bytes` bytes of v, most significant first, the order MIDI and FLAC use: be(1000000, 3)
// gives 0F 42 40.
std::string be(uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// One Ogg page holding one packet. The granule position, a running sample count from which the
// expected lengths follow, is split into two little-endian halves. The body's size goes into a
// single lacing byte, so a body must stay under 255 bytes. The checksum field is left zero.
std::string oggPage(uint64_t granule, const std::string& body) {
  return "OggS" + std::string(1, '\0') + "\x02" + le(static_cast<uint32_t>(granule), 4) +
         le(static_cast<uint32_t>(granule >> 32), 4) + le(1, 4) + le(0, 4) + le(0, 4) + "\x01" +
         static_cast<char>(body.size()) + body;
}

// A MIDI track of two beats whose tempo halves after the first (0.5 s, then 1 s).
std::string tempoChangeMidi() {
  // The header sets 0x60 = 96 ticks to a beat, and each beat is a wait of 96 ticks. The first runs
  // at MIDI's default of 500000 microseconds, the second at the 1000000 set here.
  std::string track = {0x00, char(0x90), 0x3C, 0x64, 0x60, char(0xFF), 0x51, 0x03};
  track += be(1000000, 3);
  track += {0x60, char(0x80), 0x3C, 0x40, 0x00, char(0xFF), 0x2F, 0x00};
  return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" + be(static_cast<uint32_t>(track.size()), 4) + track;
}

struct LengthCase {
  const char* name;
  std::string file;
  int ms;  // -1: unknown
};

// The last Opus granule includes the 312 samples of pre-skip given in its header, so (144312 -
// 312) / 48000 makes 3 s.
const LengthCase kCases[] = {
    {"Wave", pcmWave(750), 750},
    {"ImaAdpcmWave", imaAdpcmWave(16), 16 * 505 * 1000 / 8000},
    {"MidiOneBeat", midiFile(1), 500},
    {"MidiFourBeats", midiFile(4), 2000},
    {"MidiTempoChange", tempoChangeMidi(), 1500},
    {"Vorbis", oggPage(0, "\x01vorbis" + le(0, 4) + "\x01" + le(22050, 4) + std::string(12, '\0')) +
                   oggPage(44100, std::string(10, '\0')), 2000},
    {"Opus", oggPage(0, "OpusHead\x01\x02" + le(312, 2) + le(48000, 4) + std::string(3, '\0')) +
                 oggPage(48000 * 3 + 312, std::string(10, '\0')), 3000},
    // STREAMINFO: 44100 Hz, 88200 samples.
    {"Flac", "fLaC" + std::string("\x80\0\0\x22", 4) + std::string(10, '\0') + be((44100u << 12) | 0x0F0, 4).substr(0, 3) +
                 std::string(1, '\xF0') + be(88200, 4) + std::string(16, '\0'), 2000},
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417-byte frames of 1152 samples.
    {"Mp3", "ID3" + std::string("\x03\0\0\0\0\0\0", 7) + [] {
       std::string frames;
       for (int i = 0; i < 100; ++i) frames += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
       return frames;
     }(), 100 * 1152 * 1000 / 44100},
    {"Junk", "hello, this is no sound", -1},
    {"Empty", "", -1},
    {"TruncatedMidi", midiFile(1).substr(0, 10), -1},
};

class SoundLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SoundLength, ReadFromTheHeaders) {
  const LengthCase& c = GetParam();
  const auto ms = platform::soundLengthMs(bytesOf(c.file));
  if (c.ms < 0) {
    EXPECT_FALSE(ms);
  } else {
    ASSERT_TRUE(ms);
    // One millisecond either way allows for rounding: the MP3's 100 frames last 2612.24 ms.
    EXPECT_NEAR(static_cast<int>(*ms), c.ms, 1);
  }
}

// gtest needs these names unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Files, SoundLength, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tesmark::testing
