// Writes a 640 x 480 MPEG-1 video of detailed pictures with sound: make_bench_video PATH SECONDS.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/video_files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bench_video PATH SECONDS\n");
    return 2;
  }
  std::string error;
  if (!tesmark::testing::writeTestVideo(argv[1], tesmark::testing::windowSizedMpeg(std::atoi(argv[2])), error)) {
    std::fprintf(stderr, "make_bench_video: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
