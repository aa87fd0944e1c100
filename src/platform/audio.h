// The sound device as the engine sees it.
//
// Four streams sound at the same time, each with one sound at a time: the MIDI sequencer, the
// wave player, compressed music and the CD-track stream. Beside them sit 50 mixed sound
// channels (channel 0 is the voice channel), each holding one WAVE sound in memory. The
// engine does its own looping of the streams (a timer restarts what has ended), so a stream
// always plays its sound once; `loop` at the start only tells the log, and keeps the end of
// that sound out of it. Channels loop by themselves, as a mixer buffer does.
//
// Volumes are attenuations per class: 0 = full volume, 100 = silence, each step a quarter of a
// decibel (-25 x a hundredths of a decibel). Failures are silent: a sound that cannot be
// decoded does not play and the call answers false.
//
// Every backend writes what it plays to the audio log (platform/audio_log.h) when one is open:
// starts with the name the script gave, stops by command or by their end, volume changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark::platform {

enum class Stream { Midi, Wave, Music, Cd, Channel, Video };

// The stream's name in the audio log.
std::string_view streamName(Stream s);

// A WAVE sound the engine has read (audio/wave_reader.h): a RIFF image of one `fmt ` chunk and
// one `data` chunk in a format every backend decodes (PCM, IEEE float, A-law, mu-law, MS and
// IMA ADPCM), and what it lasts.
struct WaveSound {
  std::vector<uint8_t> riff;
  uint32_t lengthMs = 0;
};

enum class VolumeClass { Voice, SoundEffect, Music, Cd };

class Audio {
 public:
  static constexpr int kChannels = 50;

  virtual ~Audio() = default;

  // Opens the device now (otherwise the first sound opens it). Without a device a backend plays
  // silently on its clock: every sound still lasts its length and is logged.
  virtual void open() = 0;

  // ---- Streams played from files: Midi (standard MIDI files), Music and Cd (MP3, Ogg Vorbis,
  // Opus, FLAC, WAVE) ----
  // Stops what the stream plays and starts `path` from its beginning. `nameUtf8` is the name
  // the script gave (for the log). False when the file cannot be decoded.
  virtual bool playFile(Stream stream, const std::string& path, std::string_view nameUtf8,
                        bool loop) = 0;
  // The wave player's sound.
  virtual bool playWave(const WaveSound& sound, std::string_view nameUtf8, bool loop) = 0;
  // Plays the stream's last sound again from its beginning (the engine's looping; not logged).
  // False when the stream holds no sound.
  virtual bool restart(Stream stream) = 0;
  // Stops the stream (logged as stopped by command when it was playing).
  virtual void stop(Stream stream) = 0;
  // Lowers the stream's volume to silence over `ms`, then stops it (logged when it stops). The
  // call returns at once; the engine waits as long as it wants the fade to block.
  virtual void fadeOut(Stream stream, uint32_t ms) = 0;
  // True while the stream's sound plays (a fading sound plays until it is silent).
  virtual bool playing(Stream stream) = 0;

  // ---- Sound channels 0..kChannels-1; other numbers are refused ----
  // Keeps `sound` in the channel without playing it (the old one is released first).
  virtual bool loadChannel(int channel, const WaveSound& sound, std::string_view nameUtf8) = 0;
  // Plays the loaded sound from its beginning, once or looping. False when nothing is loaded.
  virtual bool playChannel(int channel, bool loop) = 0;
  // Stops the channel and forgets its sound.
  virtual void releaseChannel(int channel) = 0;
  // True from playChannel until the sound ends or the channel is released.
  virtual bool channelPlaying(int channel) = 0;

  // ---- Volumes ----
  // Voice: channel 0. SoundEffect: channels 1..49. Music: compressed music (and a video's
  // sound). Cd: the CD-track stream. MIDI and the wave player have no volume of their own.
  virtual void setVolume(VolumeClass cls, int attenuation) = 0;

  // ---- A video's sound (Stream::Video), fed by the video player (platform/video.h) ----
  // Starts the stream (logged, with the name the script gave), silent until fed.
  virtual void beginVideoSound(std::string_view nameUtf8) = 0;
  // Queues decoded sound behind what was fed before: `frames` frames of 16-bit stereo at
  // kVideoSoundRate, played at the music volume.
  virtual void feedVideoSound(const int16_t* samples, size_t frames) = 0;
  // The video played to its end: the stream stops, logged as its end. stop(Stream::Video) is
  // the stop by command.
  virtual void endVideoSound() = 0;

  static constexpr int kVideoSoundRate = 44100;
};

// Mixer gain 0..1 for an attenuation in quarter decibels; 100 and above is silence, 0 and
// below is full volume.
double attenuationGain(int attenuation);

}  // namespace tesmark::platform
