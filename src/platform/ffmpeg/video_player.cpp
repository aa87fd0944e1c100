#include "platform/ffmpeg/video_player.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/ffmpeg/host.h"

namespace tesmark::platform {
namespace {

// How long a frame shows when the file does not say.
constexpr int64_t kDefaultFrameMs = 40;
// A frame whose time stamp lies further than this past the one before shows after this long:
// a broken stamp must not hold the game for hours.
constexpr int64_t kLongestGapMs = 10000;

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class FfmpegPlayback final : public VideoPlayback {
 public:
  FfmpegPlayback(Audio& audio, int width, int height) : audio_(audio), width_(width), height_(height) {}

  ~FfmpegPlayback() override {
    if (started_ && !ended_) audio_.stop(Stream::Video);
    sws_freeContext(sws_);
    swr_free(&swr_);
    av_frame_free(&pending_);
    av_frame_free(&shown_);
    av_frame_free(&soundFrame_);
    av_packet_free(&packet_);
    avcodec_free_context(&video_);
    avcodec_free_context(&sound_);
    avformat_close_input(&format_);
    ffmpeg::releaseLibraryPages();  // the decoding's, once the video is over
  }

  // Opens the file and decodes the first frame; false with `error` when it cannot be played.
  bool open(const std::string& path, std::string_view nameUtf8, std::string& error) {
    // The file as a plain file, and nothing else: neither the name (a "proto:" prefix) nor the
    // file (a playlist naming addresses) may lead FFmpeg to open anything but local files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&format_, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    // Opening asks every demuxer whether the file is its own, finding the streams' parameters
    // looks through every codec: each of those steps touches most of FFmpeg once.
    ffmpeg::releaseLibraryPages();
    if (rc < 0) return fail(error, errorText(rc));
    rc = avformat_find_stream_info(format_, nullptr);
    ffmpeg::releaseLibraryPages();
    if (rc < 0) return fail(error, errorText(rc));
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ < 0) return fail(error, "no video stream");
    if (!openDecoder(videoStream_, video_, error)) return false;
    soundStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    // A sound track that cannot be decoded is left out; the pictures still play.
    std::string ignored;
    if (soundStream_ >= 0 && !(openDecoder(soundStream_, sound_, ignored) && openResampler())) soundStream_ = -1;

    const AVStream* vs = format_->streams[videoStream_];
    const AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      frameMs_ = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);
    }
    timeBase_ = vs->time_base;
    firstPts_ = vs->start_time;

    packet_ = av_packet_alloc();
    pending_ = av_frame_alloc();
    shown_ = av_frame_alloc();
    soundFrame_ = av_frame_alloc();
    if (!packet_ || !pending_ || !shown_ || !soundFrame_) return fail(error, "out of memory");
    havePending_ = fetchFrame();
    if (!havePending_) return fail(error, "no frame could be decoded");
    audio_.beginVideoSound(nameUtf8);
    started_ = true;
    // The sound decoded on the way to the first frame.
    feedSound(early_.data(), early_.size() / 2);
    early_ = {};
    ffmpeg::releaseLibraryPages();
    return true;
  }

  bool advance(uint32_t elapsedMs) override {
    if (ended_) return false;
    bool changed = false;
    // Frames that fell due together (a slow machine, a long sleep) are passed over: only the
    // last of them is scaled.
    while (havePending_ && pendingMs_ <= elapsedMs) {
      shownMs_ = pendingMs_;
      shownLengthMs_ = pendingLengthMs_;
      anyShown_ = true;
      av_frame_unref(shown_);
      av_frame_move_ref(shown_, pending_);
      changed = true;
      havePending_ = fetchFrame();
    }
    if (!havePending_ && elapsedMs >= endMs()) {
      ended_ = true;
      audio_.endVideoSound();
    }
    return changed;
  }

  // Straight into the window picture, which is stored bottom-up: from its last stored row
  // upwards.
  void draw(const PixelTarget& target) const override {
    const AVFrame& frame = *shown_;
    if (!anyShown_ || frame.width <= 0 || frame.height <= 0 || target.width < width_ || target.height < height_) return;
    sws_ = sws_getCachedContext(sws_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width_,
                                height_, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    uint8_t* destination[1] = {target.row(0)};
    const int strides[1] = {-target.stride};
    sws_scale(sws_, frame.data, frame.linesize, 0, frame.height, destination, strides);
  }

  std::optional<uint32_t> nextChangeMs() const override {
    if (ended_) return std::nullopt;
    return static_cast<uint32_t>(havePending_ ? pendingMs_ : endMs());
  }

  bool ended() const override { return ended_; }

 private:
  static bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
  }

  bool openDecoder(int stream, AVCodecContext*& context, std::string& error) {
    const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return fail(error, std::string("no decoder for ") + avcodec_get_name(parameters->codec_id));
    context = avcodec_alloc_context3(codec);
    if (!context) return fail(error, "out of memory");
    int rc = avcodec_parameters_to_context(context, parameters);
    if (rc >= 0) rc = avcodec_open2(context, codec, nullptr);
    if (rc < 0) return fail(error, errorText(rc));
    return true;
  }

  bool openResampler() {
    AVChannelLayout in{};
    if (sound_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || sound_->ch_layout.nb_channels == 0) {
      if (sound_->ch_layout.nb_channels <= 0) return false;
      av_channel_layout_default(&in, sound_->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in, &sound_->ch_layout) < 0) {
      return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int rc = swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, Audio::kVideoSoundRate, &in,
                                       sound_->sample_fmt, sound_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    return rc >= 0 && sound_->sample_rate > 0 && swr_init(swr_) >= 0;
  }

  // The next frame of the picture into pending_ (with its time in pendingMs_), reading and
  // decoding packets as needed; the sound packets met on the way are decoded and fed. At the
  // end of the file (or a read error: a file that ends early) the decoder is drained, so the
  // frames it still holds show too. False when no frame is left.
  bool fetchFrame() {
    for (;;) {
      const int rc = avcodec_receive_frame(video_, pending_);
      if (rc == 0) {
        pendingMs_ = frameTime(*pending_);
        return true;
      }
      if (rc != AVERROR(EAGAIN)) return false;  // drained, or a decoder that gave up
      if (inputDone_) {
        if (drainSent_) return false;
        avcodec_send_packet(video_, nullptr);
        drainSent_ = true;
        continue;
      }
      if (av_read_frame(format_, packet_) < 0) {
        inputDone_ = true;
        if (soundStream_ >= 0) decodeSound(nullptr);
        continue;
      }
      // A packet the decoder refuses (damaged data) is skipped.
      if (packet_->stream_index == videoStream_) {
        avcodec_send_packet(video_, packet_);
      } else if (packet_->stream_index == soundStream_) {
        decodeSound(packet_);
      }
      av_packet_unref(packet_);
    }
  }

  int64_t frameTime(const AVFrame& frame) {
    int64_t ms = shownMs_ + frameMs_;
    if (!anyShown_) ms = 0;
    const int64_t pts = frame.best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
      const int64_t origin = firstPts_ != AV_NOPTS_VALUE ? firstPts_ : 0;
      ms = av_rescale_q(pts - origin, timeBase_, AVRational{1, 1000});
    }
    const int64_t floor = anyShown_ ? shownMs_ : 0;
    pendingLengthMs_ = frame.pkt_duration > 0 ? std::clamp<int64_t>(av_rescale_q(frame.pkt_duration, timeBase_, AVRational{1, 1000}), 1, kLongestGapMs)
                                          : frameMs_;
    return std::clamp(ms, floor, floor + kLongestGapMs);
  }

  void decodeSound(const AVPacket* packet) {
    if (avcodec_send_packet(sound_, packet) < 0) return;
    while (avcodec_receive_frame(sound_, soundFrame_) == 0) {
      const int room = swr_get_out_samples(swr_, soundFrame_->nb_samples);
      if (room > 0) {
        samples_.resize(static_cast<size_t>(room) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples_.data())};
        const int made = swr_convert(swr_, out, room, const_cast<const uint8_t**>(soundFrame_->extended_data),
                                     soundFrame_->nb_samples);
        if (made > 0) feedSound(samples_.data(), static_cast<size_t>(made));
      }
      av_frame_unref(soundFrame_);
    }
  }

  // Before the sound has begun (while the first frame is looked for) it waits here.
  void feedSound(const int16_t* samples, size_t frames) {
    if (!started_) {
      early_.insert(early_.end(), samples, samples + frames * 2);
      return;
    }
    audio_.feedVideoSound(samples, frames);
    soundFrames_ += static_cast<int64_t>(frames);
  }

  // After the last frame: its length, or the end of the sound when that runs longer.
  int64_t endMs() const {
    const int64_t pictures = anyShown_ ? shownMs_ + shownLengthMs_ : 0;
    return std::max(pictures, soundFrames_ * 1000 / Audio::kVideoSoundRate);
  }

  Audio& audio_;
  int width_, height_;  // what the frames are scaled to

  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* sound_ = nullptr;
  mutable SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* pending_ = nullptr;  // the next frame, decoded ahead
  AVFrame* shown_ = nullptr;
  AVFrame* soundFrame_ = nullptr;
  std::vector<int16_t> samples_;
  std::vector<int16_t> early_;
  int videoStream_ = -1, soundStream_ = -1;
  AVRational timeBase_{1, 1000};
  int64_t firstPts_ = AV_NOPTS_VALUE;
  int64_t frameMs_ = kDefaultFrameMs;

  bool inputDone_ = false, drainSent_ = false;
  bool havePending_ = false;
  int64_t pendingMs_ = 0, pendingLengthMs_ = kDefaultFrameMs;
  bool anyShown_ = false;
  int64_t shownMs_ = 0, shownLengthMs_ = kDefaultFrameMs;
  int64_t soundFrames_ = 0;
  bool started_ = false, ended_ = false;
};

}  // namespace

namespace ffmpeg {

std::unique_ptr<VideoPlayback> openVideo(Audio& audio, const std::string& path, std::string_view nameUtf8, int width,
                                         int height, std::string& error) {
  // Damaged files are the caller's to report; FFmpeg's own complaints would only be noise.
  av_log_set_level(AV_LOG_QUIET);
  if (width <= 0 || height <= 0) {
    error = "no window picture";
    return nullptr;
  }
  auto playback = std::make_unique<FfmpegPlayback>(audio, width, height);
  if (!playback->open(path, nameUtf8, error)) return nullptr;
  return playback;
}

}  // namespace ffmpeg

}  // namespace tesmark::platform
