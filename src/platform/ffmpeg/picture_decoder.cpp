/*
 * Decodes one still picture held in memory into 24-bit blue-green-red rows, stored bottom-up and
 * padded to four bytes. FFmpeg pulls the bytes through the readPacket and seek callbacks, which
 * share one MemoryInput and its read position. The first frame the best video stream yields is
 * converted at its own size. A failure at any step gives nullopt, and the owning pointers free
 * whatever was set up by then.
 */
#include "platform/ffmpeg/picture_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/ffmpeg/host.h"

namespace tesmark::platform::ffmpeg {
namespace {

// The bytes FFmpeg reads from, with its read position.
struct MemoryInput {
  std::span<const uint8_t> bytes;
  // Stays within 0..bytes.size(), so the subtraction in readPacket cannot wrap; seek keeps to the
  // same range.
  size_t position = 0;
};

int readPacket(void* opaque, uint8_t* out, int size) {
  auto* in = static_cast<MemoryInput*>(opaque);
  const size_t n = std::min<size_t>(static_cast<size_t>(size), in->bytes.size() - in->position);
  // The end must be reported as AVERROR_EOF, since FFmpeg does not take a count of 0 as the end of
  // the data.
  if (n == 0) return AVERROR_EOF;
  std::memcpy(out, in->bytes.data() + in->position, n);
  in->position += n;
  return static_cast<int>(n);
}

int64_t seek(void* opaque, int64_t offset, int whence) {
  auto* in = static_cast<MemoryInput*>(opaque);
  const int64_t size = static_cast<int64_t>(in->bytes.size());
  // A question about the total size, not a move: the position stays as it is.
  if (whence == AVSEEK_SIZE) return size;
  // The mask drops the AVSEEK_FORCE flag, which FFmpeg may add to the whence value.
  const int64_t base = (whence & 3) == SEEK_CUR ? static_cast<int64_t>(in->position) : (whence & 3) == SEEK_END ? size : 0;
  const int64_t target = base + offset;
  if (target < 0 || target > size) return -1;
  in->position = static_cast<size_t>(target);
  return target;
}

// One deleter for every FFmpeg type used here, chosen by overload.
struct Release {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  void operator()(AVFrame* f) const { av_frame_free(&f); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(SwsContext* s) const { sws_freeContext(s); }
  void operator()(AVIOContext* io) const {
    // The buffer is freed through the context because FFmpeg may have replaced the one it was
    // given.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

std::optional<DecodedPicture> decode(std::span<const uint8_t> bytes, int maxSide, size_t maxBytes) {
  if (bytes.empty()) return std::nullopt;
  av_log_set_level(AV_LOG_QUIET);
  MemoryInput input{bytes};
  constexpr int kBufferSize = 4096;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  if (!buffer) return std::nullopt;
  // Locals are destroyed in reverse order, so the format context declared below closes before this
  // one goes, and `input` outlives both.
  Owned<AVIOContext> io(avio_alloc_context(buffer, kBufferSize, 0, &input, readPacket, nullptr, seek));
  if (!io) {
    av_free(buffer);
    return std::nullopt;
  }
  AVFormatContext* rawFormat = avformat_alloc_context();
  if (!rawFormat) return std::nullopt;
  rawFormat->pb = io.get();
  // Marks the I/O context as ours, so closing the format leaves it to `io`.
  rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&rawFormat, nullptr, nullptr, nullptr) < 0) return std::nullopt;  // frees it
  Owned<AVFormatContext> format(rawFormat);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return std::nullopt;
  Owned<AVCodecContext> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    return std::nullopt;
  }
  Owned<AVPacket> packet(av_packet_alloc());
  Owned<AVFrame> frame(av_frame_alloc());
  if (!packet || !frame) return std::nullopt;
  bool decoded = false;
  // Stops at the first frame; packets of other streams and packets the decoder refuses are
  // dropped.
  while (!decoded && av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
      decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
    }
    av_packet_unref(packet.get());
  }
  if (!decoded) {  // a decoder that holds frames back gives them when flushed
    avcodec_send_packet(decoder.get(), nullptr);
    decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
  }
  if (!decoded || frame->width < 1 || frame->height < 1 || frame->width > maxSide || frame->height > maxSide) {
    return std::nullopt;
  }
  DecodedPicture p;
  p.width = frame->width;
  p.height = frame->height;
  // Rounds the row up to a multiple of 4: a width of 5 gives 15 bytes, stored as 16.
  p.stride = (p.width * 3 + 3) & ~3;
  if (static_cast<size_t>(p.stride) * p.height > maxBytes) return std::nullopt;
  p.bits.assign(static_cast<size_t>(p.stride) * p.height, 0);
  Owned<SwsContext> scale(sws_getContext(p.width, p.height, static_cast<AVPixelFormat>(frame->format), p.width,
                                         p.height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scale) return std::nullopt;
  // Bottom-up: the first output row is the last stored row, stepping backwards.
  uint8_t* planes[4] = {p.bits.data() + static_cast<size_t>(p.height - 1) * p.stride, nullptr, nullptr, nullptr};
  // With a height of 3 and a stride of 16, the rows from the top down land at offsets 32, 16 and
  // 0.
  const int strides[4] = {-p.stride, 0, 0, 0};
  if (sws_scale(scale.get(), frame->data, frame->linesize, 0, p.height, planes, strides) != p.height) {
    return std::nullopt;
  }
  return p;
}

}  // namespace

std::optional<DecodedPicture> decodePicture(std::span<const uint8_t> bytes, int maxSide, size_t maxBytes) {
  std::optional<DecodedPicture> picture = decode(bytes, maxSide, maxBytes);
  // The first picture looks through every demuxer and decoder, which touches most of FFmpeg once.
  static bool first = true;
  // Runs after decode has returned, when its FFmpeg contexts are already freed, and also when the
  // first picture failed.
  if (std::exchange(first, false)) releaseLibraryPages();
  return picture;
}

}  // namespace tesmark::platform::ffmpeg
