/*
 * Encodes synthetic pictures and a 440 Hz tone into a video file through FFmpeg. The spec
 * functions choose container, codecs and sizes; writeTestVideo opens the encoders, creates the
 * streams, writes the header, then alternates sound and pictures, drains both encoders and writes
 * the trailer. A Writer holds the FFmpeg objects for the whole call, so any early return releases
 * them. Failures come back as false with a reason in `error`.
 */
#include "support/video_files.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace tesmark::testing {
namespace {

std::string text(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

// Owns the contexts, the packet and the picture frame. The two streams belong to `out` and go away
// with it, so they are not freed separately.
struct Writer {
  AVFormatContext* out = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();

  ~Writer() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    // The file is closed while `out` still exists, because pb lives in it. If a failure came
    // before avio_open, pb is null, which avio_closep accepts.
    if (out && !(out->oformat->flags & AVFMT_NOFILE)) avio_closep(&out->pb);
    avformat_free_context(out);
  }

  // Sends one frame (nullptr: the end) and writes every packet the encoder gives back.
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* input, std::string& error) {
    int rc = avcodec_send_frame(codec, input);
    if (rc < 0) return error = "send: " + text(rc), false;
    while ((rc = avcodec_receive_packet(codec, packet)) == 0) {
      // The encoder counts in its own time base, but writing the header may have given the stream
      // another. From 1/25 to 1/90000, for example, a timestamp of 1 becomes 3600.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This call takes over the packet's data and leaves it blank, so the same packet can be used
      // for the next receive.
      rc = av_interleaved_write_frame(out, packet);
      if (rc < 0) return error = "write: " + text(rc), false;
    }
    // EAGAIN means the encoder wants more input and EOF that it is drained; both are the normal
    // end of the loop. Anything else sets `error` and yields false.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || (error = "receive: " + text(rc), false);
  }
};

}  // namespace

// The defaults supply the rest: 10 frames at 10 a second, so one second.
TestVideoSpec smallAvi() { return {"avi", "mjpeg", "pcm_s16le"}; }

// MPEG-1 video allows only a fixed set of frame rates, and the default 10 is not among them; 25
// frames at 25 again make one second.
TestVideoSpec smallMpeg() {
  TestVideoSpec spec{"mpeg", "mpeg1video", "mp2"};
  spec.fps = 25;
  spec.frames = 25;
  spec.soundRate = 44100;
  spec.soundChannels = 2;
  spec.bFrames = 2;
  return spec;
}

TestVideoSpec windowSizedMpeg(int seconds) {
  TestVideoSpec spec = smallMpeg();
  spec.width = 640;
  spec.height = 480;
  spec.frames = 25 * seconds;
  spec.bitRate = 2500000;
  spec.detailed = true;
  return spec;
}

// Encoder settings must be in place before avcodec_open2, and both streams must exist before the
// header is written. A failure after the file is opened can leave a partial file at `path`.
bool writeTestVideo(const std::string& path, const TestVideoSpec& spec, std::string& error) {
  // The program-stream muxer warns of buffer underflows at high rates; the file is sound.
  av_log_set_level(AV_LOG_QUIET);
  Writer w;
  int rc = avformat_alloc_output_context2(&w.out, nullptr, spec.container, path.c_str());
  if (rc < 0 || !w.out) return error = std::string("no muxer ") + spec.container, false;

  const AVCodec* videoCodec = avcodec_find_encoder_by_name(spec.videoCodec);
  if (!videoCodec) return error = std::string("no encoder ") + spec.videoCodec, false;
  w.video = avcodec_alloc_context3(videoCodec);
  w.video->width = spec.width;
  w.video->height = spec.height;
  w.video->time_base = AVRational{1, spec.fps};
  w.video->framerate = AVRational{spec.fps, 1};
  const bool mjpeg = std::strcmp(spec.videoCodec, "mjpeg") == 0;
  // MJPEG gets the full-range format and the others the limited-range one, which is why black
  // below is 0 for one and 16 for the other.
  w.video->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  w.video->max_b_frames = spec.bFrames;
  w.video->gop_size = 12;
  w.video->bit_rate = spec.bitRate;
  // Containers with this flag keep the codec headers in the file header instead of in the packets;
  // the encoder has to know before it is opened.
  if (w.out->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(w.video, videoCodec, nullptr)) < 0) return error = "video: " + text(rc), false;
  w.videoStream = avformat_new_stream(w.out, nullptr);
  avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
  w.videoStream->time_base = w.video->time_base;

  if (spec.soundCodec) {
    const AVCodec* soundCodec = avcodec_find_encoder_by_name(spec.soundCodec);
    if (!soundCodec) return error = std::string("no encoder ") + spec.soundCodec, false;
    w.sound = avcodec_alloc_context3(soundCodec);
    w.sound->sample_fmt = AV_SAMPLE_FMT_S16;
    w.sound->sample_rate = spec.soundRate;
    av_channel_layout_default(&w.sound->ch_layout, spec.soundChannels);
    w.sound->bit_rate = 128000;
    w.sound->time_base = AVRational{1, spec.soundRate};
    if (w.out->oformat->flags & AVFMT_GLOBALHEADER) w.sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(w.sound, soundCodec, nullptr)) < 0) return error = "sound: " + text(rc), false;
    w.soundStream = avformat_new_stream(w.out, nullptr);
    avcodec_parameters_from_context(w.soundStream->codecpar, w.sound);
    w.soundStream->time_base = w.sound->time_base;
  }

  if (!(w.out->oformat->flags & AVFMT_NOFILE) && (rc = avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    return error = "open: " + text(rc), false;
  }
  if ((rc = avformat_write_header(w.out, nullptr)) < 0) return error = "header: " + text(rc), false;

  // The sound stops at the last whole block before the pictures' end, so the pictures set the length.
  const int soundChunk = w.sound && w.sound->frame_size > 0 ? w.sound->frame_size : 1024;
  // Integer division rounds down to whole blocks: 44100 * 25 / 25 is 44100 samples, or 38 blocks
  // of 1152, so 43776. PCM encoders report a frame size of 0 and use blocks of 1024.
  const int64_t soundTotal = static_cast<int64_t>(spec.soundRate) * spec.frames / spec.fps / soundChunk * soundChunk;
  int64_t soundDone = 0;
  // Writes whole blocks until `until` is reached, so it may pass it by part of a block. Without
  // sound it returns true at once.
  auto writeSoundUpTo = [&](int64_t until) {
    while (w.sound && soundDone < until && soundDone < soundTotal) {
      AVFrame* f = av_frame_alloc();
      f->format = AV_SAMPLE_FMT_S16;
      f->nb_samples = soundChunk;
      f->sample_rate = spec.soundRate;
      av_channel_layout_copy(&f->ch_layout, &w.sound->ch_layout);
      av_frame_get_buffer(f, 0);
      auto* samples = reinterpret_cast<int16_t*>(f->data[0]);
      for (int i = 0; i < soundChunk; ++i) {
        // The phase runs on from soundDone, so the tone has no jump between blocks; every channel
        // gets the same value, interleaved.
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (soundDone + i) / spec.soundRate));
        for (int c = 0; c < spec.soundChannels; ++c) samples[i * spec.soundChannels + c] = v;
      }
      f->pts = soundDone;
      soundDone += soundChunk;
      const bool ok = w.encode(w.sound, w.soundStream, f, error);
      av_frame_free(&f);
      if (!ok) return false;
    }
    return true;
  };

  const int black = mjpeg ? 0 : 16;
  for (int i = 0; i < spec.frames; ++i) {
    AVFrame* f = w.frame;
    // The encoder may still hold references to the previous picture, above all with B-frames, so
    // each picture gets a new buffer instead of overwriting the old one.
    av_frame_unref(f);
    f->format = w.video->pix_fmt;
    f->width = spec.width;
    f->height = spec.height;
    av_frame_get_buffer(f, 0);
    if (spec.detailed) {
      // The generator is seeded from the frame number: noise differs from frame to frame but is
      // the same on every run. Each next() steps it and returns 0 to 23.
      uint32_t noise = 2463534242u + i;
      auto next = [&] { return noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5, noise % 24; };
      for (int y = 0; y < spec.height; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < spec.width; ++x) row[x] = static_cast<uint8_t>(30 + (x + 3 * i) % 160 + y / 8 + next());
      }
      for (int p = 1; p <= 2; ++p) {
        for (int y = 0; y < spec.height / 2; ++y) {
          uint8_t* row = f->data[p] + y * f->linesize[p];
          for (int x = 0; x < spec.width / 2; ++x) row[x] = static_cast<uint8_t>(80 + (p == 1 ? x : y + 2 * i) % 96 + next());
        }
      }
    } else {
      for (int y = 0; y < spec.height; ++y) {
        // Rows are filled one at a time because linesize can be larger than the width.
        std::memset(f->data[0] + y * f->linesize[0], y < spec.height / 2 ? videoGrey(i) : black, spec.width);
      }
      // 128 is neutral in both colour planes, which leaves pure grey; each plane is half the size
      // both ways.
      for (int p = 1; p <= 2; ++p) {
        for (int y = 0; y < spec.height / 2; ++y) std::memset(f->data[p] + y * f->linesize[p], 128, spec.width / 2);
      }
    }
    f->pts = i;
    // Sound up to the end of this picture goes first, so the streams advance together. At 44100 Hz
    // and 25 frames a second, picture 0 asks for 1764 samples and gets two blocks of 1152.
    if (!writeSoundUpTo(static_cast<int64_t>(spec.soundRate) * (i + 1) / spec.fps)) return false;
    if (!w.encode(w.video, w.videoStream, f, error)) return false;
  }
  if (!writeSoundUpTo(soundTotal)) return false;
  // A null frame makes the encoder give up the pictures it held back; they must be written before
  // the trailer.
  if (!w.encode(w.video, w.videoStream, nullptr, error)) return false;
  if (w.sound && !w.encode(w.sound, w.soundStream, nullptr, error)) return false;
  if ((rc = av_write_trailer(w.out)) < 0) return error = "trailer: " + text(rc), false;
  return true;
}

}  // namespace tesmark::testing
