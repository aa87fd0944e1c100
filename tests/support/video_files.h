// Small video files made by the tests with FFmpeg's own encoders: frame i shows a grey of
// videoGrey(i) in its top half and black in its bottom half, so a shot tells the frame and
// which way up it was drawn.
#pragma once

#include <string>

namespace tesmark::testing {

struct TestVideoSpec {
  const char* container;  // FFmpeg's muxer name: "avi", "mpeg"
  const char* videoCodec; // encoder name: "mjpeg", "mpeg1video"
  const char* soundCodec; // "pcm_s16le", "mp2", or nullptr for none
  int width = 160, height = 120;
  int frames = 10;
  int fps = 10;
  int soundRate = 22050;
  int soundChannels = 1;
  int bFrames = 0;        // B-frames make the decoder hold frames back until it is flushed
  int bitRate = 400000;
  // Instead of the two halves: moving gradients with fine noise in luma and colour, a picture
  // that costs what a real video costs to decode (the benchmarks).
  bool detailed = false;
};

// The top half's grey of frame i (the luma written; full-range for MJPEG).
inline int videoGrey(int frame) { return 40 + 7 * (frame % 30); }

// Writes the video; false with the reason in `error` when an encoder or muxer is missing.
bool writeTestVideo(const std::string& path, const TestVideoSpec& spec, std::string& error);

// The spec of the small AVI (MJPEG pictures, PCM sound) and of the MPEG-1 program stream
// (MPEG-1 pictures with B-frames, MPEG audio layer II) the tests play.
TestVideoSpec smallAvi();
TestVideoSpec smallMpeg();
// A 640 x 480 MPEG-1 program stream at 25 frames a second of detailed pictures with sound.
TestVideoSpec windowSizedMpeg(int seconds);

}  // namespace tesmark::testing
