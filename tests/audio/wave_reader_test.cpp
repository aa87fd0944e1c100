// The WAVE reader on well-made, oddly ordered, compressed and broken files.
#include "audio/wave_reader.h"

#include <gtest/gtest.h>

#include "support/sound_files.h"
#if TESMARK_HAVE_SDL
#include <SDL.h>
#endif

namespace tesmark::testing {
namespace {

struct ReadCase {
  const char* name;
  // The bytes of the whole file. A std::string may hold zero bytes, and it lets the rows build
  // files by joining chunks.
  std::string file;
  int lengthMs;  // -1: refused
};

// PCM, one channel, 8000 Hz, one byte per sample, so 250 ms are 2000 bytes. Both constants must
// stay above readCases, which copies them: objects at namespace scope in one file are initialised
// from top to bottom.
const std::string kFmt = chunk("fmt ", format(1, 1, 8000, 1, 8));
const std::string kData = chunk("data", toneSamples(250));

// Lengths are samples over rate, rounded down: 16 IMA blocks of 505 samples are 8080 samples, 1010
// ms at 8000 Hz. The cut IMA file keeps one full block and 128 bytes of the second: 4 header bytes
// that give 1 sample, then 124 bytes of 2 samples each, so 754 samples and 94 ms. Where the data
// size runs past the end of the file, the bytes present count. A 16-bit stereo block takes 4
// bytes, so a block size of 1 is refused.
ReadCase readCases[] = {
    {"Plain", pcmWave(250), 250},
    {"FormatAfterOtherChunks", riff({chunk("LIST", "INFOISFT" + le(4, 4) + "tool"), kFmt, kData}), 250},
    {"DataBeforeFormat", riff({kData, kFmt}), 250},
    // "data" inside another chunk's text is no data chunk.
    {"ChunkIdInsideText", riff({kFmt, chunk("LIST", "INFOICMT" + le(8, 4) + "metadata"), kData}), 250},
    {"NotRiffButChunksFoundByTheirIds", kFmt + "junk" + kData, 250},
    {"DataLongerThanTheFile", riff({kFmt}) + "data" + le(100000, 4) + toneSamples(100), 100},
    {"StereoSixteenBit", riff({chunk("fmt ", format(1, 2, 8000, 4, 16)), chunk("data", std::string(4 * 8000, '\0'))}), 1000},
    {"Extensible", riff({chunk("fmt ", format(0xFFFE, 1, 8000, 1, 8, le(8, 2) + le(0, 4) + le(1, 2) + std::string(14, '\0'))), kData}), 250},
    {"ImaAdpcm", imaAdpcmWave(16), 16 * 505 * 1000 / 8000},
    {"MsAdpcm", msAdpcmWave(16), 16 * 500 * 1000 / 8000},
    {"ImaAdpcmPartialLastBlock", imaAdpcmWave(2).substr(0, imaAdpcmWave(2).size() - 128), (505 + 1 + 124 * 2) * 1000 / 8000},
    {"NoFormat", riff({kData}), -1},
    {"NoData", riff({kFmt}), -1},
    {"FormatOver68Bytes", riff({chunk("fmt ", format(1, 1, 8000, 1, 8, std::string(60, '\0'))), kData}), -1},
    {"FormatUnder16Bytes", riff({chunk("fmt ", format(1, 1, 8000, 1, 8).substr(0, 14)), kData}), -1},
    {"FormatPastTheEnd", riff({}) + "fmt " + le(40, 4) + format(1, 1, 8000, 1, 8), -1},
    {"UnknownCodec", riff({chunk("fmt ", format(0x55, 1, 8000, 1, 0)), kData}), -1},
    {"ZeroRate", riff({chunk("fmt ", format(1, 1, 0, 1, 8)), kData}), -1},
    {"BlockDisagreesWithBits", riff({chunk("fmt ", format(1, 2, 8000, 1, 16)), kData}), -1},
    {"Empty", "", -1},
    {"HeaderOnly", "RIFF", -1},
};

class WaveReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WaveReading, LengthOrRefusal) {
  const ReadCase& c = GetParam();
  const auto sound = readWave(bytesOf(c.file));
  if (c.lengthMs < 0) {
    EXPECT_FALSE(sound);
    return;
  }
  ASSERT_TRUE(sound);
  EXPECT_EQ(static_cast<int>(sound->lengthMs), c.lengthMs);
  // The sound is a plain RIFF file of the two chunks.
  const std::string riffText(sound->riff.begin(), sound->riff.end());
  EXPECT_EQ(riffText.substr(0, 4), "RIFF");
  // Bytes 4 to 7 hold the RIFF size and are not compared. The format chunk must come first in the
  // result, even when the input had its data first.
  EXPECT_EQ(riffText.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(riffText.find("LIST"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveReading, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

#if TESMARK_HAVE_SDL
// What the reader gives back decodes, ADPCM included, to as many samples as it says.
TEST(WaveReader, SdlDecodesWhatItReads) {
  for (const std::string& file : {pcmWave(250), imaAdpcmWave(8), msAdpcmWave(8)}) {
    const auto sound = readWave(bytesOf(file));
    ASSERT_TRUE(sound);
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // SDL reads straight from the bytes of `sound`, which must outlive the call; the argument 1
    // makes SDL close the stream itself.
    ASSERT_TRUE(SDL_LoadWAV_RW(SDL_RWFromConstMem(sound->riff.data(), static_cast<int>(sound->riff.size())), 1,
                               &spec, &buffer, &length))
        << SDL_GetError();
    // From bytes to samples per channel: 8 IMA blocks decode to 4040 samples of 2 bytes, 8080
    // bytes, which gives 505 ms.
    const uint32_t frames = length / (SDL_AUDIO_BITSIZE(spec.format) / 8) / spec.channels;
    EXPECT_EQ(frames * 1000 / spec.freq, sound->lengthMs);
    SDL_FreeWAV(buffer);
  }
}
#endif

}  // namespace
}  // namespace tesmark::testing
