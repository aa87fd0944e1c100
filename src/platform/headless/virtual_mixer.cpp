/*
 * Times sounds without playing them: a started voice gets the clock reading at which it will fall
 * silent, and reach() ends it once the clock has come that far. Calls that start, stop or query a
 * sound first catch up with the clock, so an end already due is logged, and a CD's end reported,
 * before the call changes anything. begin() and halt() switch a voice on and off for the other
 * methods, and nextChange() tells how far the clock can advance before something ends.
 */
#include "platform/headless/virtual_mixer.h"

#include "platform/sound_length.h"

namespace tesmark::platform {

VirtualMixer::VirtualMixer(std::function<uint64_t()> now, AudioLog* log, std::function<void()> cdEnded)
    : now_(std::move(now)), log_(log), cdEnded_(std::move(cdEnded)) {}

// A channel outside 0 to kChannels - 1 gives null, so a stream call handed Stream::Channel, which
// passes -1, comes to nothing.
VirtualMixer::Voice* VirtualMixer::voice(Stream stream, int channel) {
  if (stream == Stream::Channel) {
    return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
  }
  return &streams_[static_cast<size_t>(stream)];
}

void VirtualMixer::begin(Voice& v, bool endless) {
  v.active = true;
  v.fading = false;
  v.endAt = endless ? kNever : now_() + v.lengthMs;
}

// A stop by a call is logged whatever logEnd says. A fade that ran out counts as a stop too: it is
// logged with false and sends no CD notice. An inactive voice returns at once, so halting twice
// logs once.
void VirtualMixer::halt(Voice& v, Stream stream, int channel, bool ended, uint64_t at) {
  if (!v.active) return;
  v.active = false;
  v.endAt = kNever;
  const bool faded = v.fading;
  v.fading = false;
  if (log_ && (!ended || faded || v.logEnd)) {
    log_->stop(static_cast<uint32_t>(at), stream, channel, ended && !faded);
  }
  if (stream == Stream::Cd && ended && !faded && cdEnded_) cdEnded_();
}

uint64_t VirtualMixer::nextChange() const {
  uint64_t next = kNever;
  for (const Voice& v : streams_) if (v.active) next = std::min(next, v.endAt);
  for (const Voice& v : channels_) if (v.active) next = std::min(next, v.endAt);
  return next;
}

// Each turn ends the earliest due voice: with ends at 300 and 200, reach(500) logs 200, then 300.
// On a tie the strict comparison puts streams before channels.
void VirtualMixer::reach(uint64_t t) {
  for (;;) {
    Voice* first = nullptr;
    Stream stream = Stream::Midi;
    int channel = -1;
    for (size_t i = 0; i < streams_.size(); ++i) {
      Voice& v = streams_[i];
      if (v.active && v.endAt <= t && (!first || v.endAt < first->endAt)) {
        first = &v;
        stream = static_cast<Stream>(i);
        channel = -1;
      }
    }
    for (int c = 0; c < kChannels; ++c) {
      Voice& v = channels_[c];
      if (v.active && v.endAt <= t && (!first || v.endAt < first->endAt)) {
        first = &v;
        stream = Stream::Channel;
        channel = c;
      }
    }
    if (!first) return;
    // Passes the voice's own end time rather than t, so a late call still logs the true moment.
    halt(*first, stream, channel, true, first->endAt);
  }
}

bool VirtualMixer::playFile(Stream stream, const std::string& path, std::string_view nameUtf8, bool loop) {
  catchUp();
  if (stream == Stream::Channel) return false;
  Voice& v = *voice(stream, -1);
  halt(v, stream, -1, false, now_());
  // Cleared before the file is measured, so that a failed load leaves nothing for restart() to
  // play.
  v.loaded = false;
  const std::optional<uint32_t> length = soundFileLengthMs(path);
  if (!length) return false;
  v = Voice{.loaded = true, .loop = loop, .logEnd = !loop, .lengthMs = *length, .name = std::string(nameUtf8)};
  // Even a looping stream ends after one length; restart() has to be called to repeat it.
  begin(v, false);
  if (log_) log_->start(static_cast<uint32_t>(now_()), stream, -1, nameUtf8, loop);
  return true;
}

bool VirtualMixer::playWave(const WaveSound& sound, std::string_view nameUtf8, bool loop) {
  catchUp();
  Voice& v = *voice(Stream::Wave, -1);
  halt(v, Stream::Wave, -1, false, now_());
  v = Voice{.loaded = true, .loop = loop, .logEnd = !loop, .lengthMs = sound.lengthMs, .name = std::string(nameUtf8)};
  begin(v, false);
  if (log_) log_->start(static_cast<uint32_t>(now_()), Stream::Wave, -1, nameUtf8, loop);
  return true;
}

bool VirtualMixer::restart(Stream stream) {
  catchUp();
  Voice* v = voice(stream, -1);
  // A video voice has length 0, so begin() would make it end at once.
  if (!v || !v->loaded || stream == Stream::Video) return false;
  begin(*v, false);
  return true;
}

void VirtualMixer::stop(Stream stream) {
  catchUp();
  if (Voice* v = voice(stream, -1)) {
    halt(*v, stream, -1, false, now_());
    v->loaded = false;
  }
}

void VirtualMixer::fadeOut(Stream stream, uint32_t ms) {
  catchUp();
  Voice* v = voice(stream, -1);
  if (!v || !v->active) return;
  if (ms == 0) return stop(stream);
  v->fading = true;
  // A fade can shorten a sound but not prolong it: at 700, with the end at 1000, a fade of 500
  // keeps 1000.
  v->endAt = std::min(v->endAt, now_() + ms);
}

bool VirtualMixer::playing(Stream stream) {
  catchUp();
  const Voice* v = voice(stream, -1);
  return v && v->active;
}

bool VirtualMixer::loadChannel(int channel, const WaveSound& sound, std::string_view nameUtf8) {
  catchUp();
  Voice* v = voice(Stream::Channel, channel);
  if (!v) return false;
  // Halted first, because the assignment below wipes the active flag and the stop would go
  // unlogged.
  halt(*v, Stream::Channel, channel, false, now_());
  *v = Voice{.loaded = true, .lengthMs = sound.lengthMs, .name = std::string(nameUtf8)};
  return true;
}

bool VirtualMixer::playChannel(int channel, bool loop) {
  catchUp();
  Voice* v = voice(Stream::Channel, channel);
  if (!v || !v->loaded) return false;
  halt(*v, Stream::Channel, channel, false, now_());
  v->loop = loop;
  v->logEnd = true;
  // Unlike a stream, a looping channel gets kNever and plays until something halts it.
  begin(*v, loop);
  if (log_) log_->start(static_cast<uint32_t>(now_()), Stream::Channel, channel, v->name, loop);
  return true;
}

void VirtualMixer::releaseChannel(int channel) {
  catchUp();
  if (Voice* v = voice(Stream::Channel, channel)) {
    halt(*v, Stream::Channel, channel, false, now_());
    *v = Voice{};
  }
}

bool VirtualMixer::channelPlaying(int channel) {
  catchUp();
  const Voice* v = voice(Stream::Channel, channel);
  return v && v->active;
}

void VirtualMixer::setVolume(VolumeClass cls, int attenuation) {
  catchUp();
  if (log_) log_->volume(static_cast<uint32_t>(now_()), cls, attenuation);
}

void VirtualMixer::beginVideoSound(std::string_view nameUtf8) {
  catchUp();
  Voice& v = *voice(Stream::Video, -1);
  halt(v, Stream::Video, -1, false, now_());
  v = Voice{.loaded = true, .logEnd = true, .name = std::string(nameUtf8)};
  begin(v, true);
  if (log_) log_->start(static_cast<uint32_t>(now_()), Stream::Video, -1, nameUtf8, false);
}

void VirtualMixer::endVideoSound() {
  catchUp();
  Voice& v = *voice(Stream::Video, -1);
  halt(v, Stream::Video, -1, true, now_());
  v.loaded = false;
}

}  // namespace tesmark::platform
