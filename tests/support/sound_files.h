// Small sound files made in memory for the tests: WAVE files chunk by chunk (PCM and ADPCM)
// and standard MIDI files.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace tesmark::testing {

inline std::string le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

inline std::string chunk(const std::string& id, const std::string& body) {
  return id + le(static_cast<uint32_t>(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

inline std::string riff(std::initializer_list<std::string> chunks) {
  std::string body = "WAVE";
  for (const std::string& c : chunks) body += c;
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// A WAVEFORMATEX; `extra` follows a cbSize of its length when not empty. `samplesPerBlock`
// gives compressed formats their byte rate.
inline std::string format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block, uint16_t bits,
                          const std::string& extra = "", uint32_t samplesPerBlock = 1) {
  const uint32_t byteRate = rate * block / samplesPerBlock;
  std::string f = le(tag, 2) + le(channels, 2) + le(rate, 4) + le(byteRate, 4) + le(block, 2) + le(bits, 2);
  if (!extra.empty()) f += le(static_cast<uint32_t>(extra.size()), 2) + extra;
  return f;
}

// `ms` of a 440 Hz tone, 8-bit mono PCM at 8000 Hz (8 bytes a millisecond).
inline std::string toneSamples(int ms) {
  std::string out;
  for (int i = 0; i < 8 * ms; ++i) out += static_cast<char>(128 + std::lround(90 * std::sin(i * 2 * M_PI * 440 / 8000)));
  return out;
}

inline std::string pcmWave(int ms) { return riff({chunk("fmt ", format(1, 1, 8000, 1, 8)), chunk("data", toneSamples(ms))}); }

// IMA ADPCM, mono, 256-byte blocks of 505 samples each.
inline std::string imaAdpcmWave(int blocks, uint32_t rate = 8000) {
  std::string data;
  for (int b = 0; b < blocks; ++b) {
    data += le(0, 2) + le(20, 1) + le(0, 1);  // first sample, step index, reserved
    for (int i = 4; i < 256; ++i) data += static_cast<char>(0x71 + (i % 5));
  }
  return riff({chunk("fmt ", format(0x11, 1, rate, 256, 4, le(505, 2), 505)), chunk("fact", le(505 * blocks, 4)),
               chunk("data", data)});
}

// MS ADPCM, mono, 256-byte blocks of 500 samples each, with the standard coefficients.
inline std::string msAdpcmWave(int blocks, uint32_t rate = 8000) {
  std::string coefficients;
  const int16_t table[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  for (const auto& c : table) coefficients += le(static_cast<uint16_t>(c[0]), 2) + le(static_cast<uint16_t>(c[1]), 2);
  std::string data;
  for (int b = 0; b < blocks; ++b) {
    data += le(1, 1) + le(16, 2) + le(0, 2) + le(0, 2);  // predictor, delta, two samples
    for (int i = 7; i < 256; ++i) data += static_cast<char>(0x17 + (i % 7));
  }
  return riff({chunk("fmt ", format(2, 1, rate, 256, 4, le(500, 2) + le(7, 2) + coefficients, 500)), chunk("data", data)});
}

// One note of `beats` quarter notes at 120 a minute (half a second a beat).
inline std::string midiFile(int beats = 1) {
  const int ticks = 0x60 * beats;
  std::string track = {0x00, char(0x90), 0x3C, 0x64};
  track += static_cast<char>(0x80 | (ticks >> 7));
  track += static_cast<char>(ticks & 0x7F);
  track += {char(0x80), 0x3C, 0x40, 0x00, char(0xFF), 0x2F, 0x00};
  return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" + std::string(3, '\0') +
         static_cast<char>(track.size()) + track;
}

inline std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace tesmark::testing
