// Sound as the rest of the engine reaches it: the operations other subsystems call, and the
// 100 ms timer's and the CD completion notice's work that keeps the streams looping.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands.h"
#include "platform/audio.h"
#include "resources/resolve.h"

namespace tesmark {

struct Engine;

// ---- Other subsystems ----
// Stops every sound: the loop flags cleared, the CD (with its fade-out), the MIDI and the
// compressed music stopped, the video closed; with `loops`, the wave if it loops and every
// looping sound channel too.
void stopAllSound(Engine& e, bool loops);
// At exit and after a fatal error: every sound stops, the wave and all channels included.
void stopSoundAtExit(Engine& e);
// An interface sound (a click voice, the lookback's voice): on channel 10 once the sound
// device has been opened, else through the wave player.
void playInterfaceSound(Engine& e, std::string_view name, bool loop = false);
// "voice\NAME.wav" through the wave player, marked as a voice (the `vNAME` words).
void playVoice(Engine& e, std::string_view name);
// "voice\NAME.wav" on channel 0 (the `dvNAME` words).
void playChannelVoice(Engine& e, std::string_view name);
// A left click outside auto and skip mode cuts a voice of the wave player short.
void stopVoiceOnClick(Engine& e);
// Before `winexec` starts a program: the CD stops with its fade-out, the wave stops.
void stopSoundForExec(Engine& e);
// A wave that does not loop is playing (auto mode waits for it).
bool nonLoopingWavePlaying(Engine& e);
// A voice plays on channel 0: the device is open and channel 0 was played once, not looping.
// When it has ended, channel 0 is released and the answer is false.
bool voiceChannelPlaying(Engine& e);

// ---- The window procedure ----
// The 100 ms timer: restarts a looping CD track that was missed, the MIDI, the compressed
// music and the wave when they have ended.
void soundTimerTick(Engine& e);
// The CD track played to its end (`successful`: not aborted): a looping track starts again.
void cdCompletionNotice(Engine& e, bool successful);

// ---- The CD drive dialog ----
// The folders of the game folder that hold CD tracks ("trackNN.*"), Shift-JIS.
std::vector<std::string> cdTrackFolders(Engine& e);
// Makes `folder` (empty: the default "cd") the CD drive; a current track plays again there.
void chooseCdDrive(Engine& e, const std::string& folder);

// ---- Inside the sound subsystem ----
enum class SoundKind { Wave, Midi };
// Finds a MIDI or wave file by its name: a game file, else a resource; a name whose extension
// is not "wav" (wave, any case) or "mid" (MIDI, as written) goes through the sound-expansion
// plug-in of that extension into "Tesmtmp.wav" / "Tesmtmp.mid" in the temporary folder.
// nullopt when the start is abandoned; a missing file is reported unless `quiet` or
// `noloaderror`.
std::optional<ResourceFile> findSoundFile(Engine& e, std::string_view name, SoundKind kind, bool quiet);
// A WAVE file read whole (regular files, with a bound) and checked; nullopt when it cannot be
// read or is no sound the backends play.
std::optional<platform::WaveSound> readWaveFile(const std::filesystem::path& path);
// Whether waves may start now: wave output on, and not in skip mode unless `mode_wave_demo`.
bool wavesAllowed(const Engine& e);
std::string logName(std::string_view sjisName);

// The sound parts of the player's world (audio/music.cpp, audio/channels.cpp).
void startWave(Engine& e, std::string_view name, bool loop);
// MIDI `name` (nothing when empty), looping when asked; the name is kept even if it fails.
void startMidi(Engine& e, std::string_view name, bool loop);
// Compressed music `name`; `saved`: its name goes into save files.
void startCompressedMusic(Engine& e, std::string_view name, bool loop, bool saved);
void stopWave(Engine& e);
void stopMidi(Engine& e);
void stopCd(Engine& e);
void playCdTrack(Engine& e, int track, bool loop);
void releaseChannel(Engine& e, int channel);
void playChannel(Engine& e, int channel, bool loop);
enum class ChannelLoad { Keep, PlayOnce, PlayLooping };
void loadChannel(Engine& e, int channel, std::string_view name, ChannelLoad then);
void stopCompressedMusic(Engine& e);
// Stores the music attenuation and applies it to compressed music (and a video's sound).
void setMusicAttenuation(Engine& e, int attenuation);
// At exit: the CD volume goes back to the restore volume when one was set.
void restoreCdVolumeAtExit(Engine& e);
// Opens the sound device (`dsound`, the first channel load).
void openSoundDevice(Engine& e);
// `voicevol`, `sevol`, `mp3vol` and their define-block twins: reads a volume 0..100, stores
// and applies its attenuation, then reports a volume outside the scale.
void volumeCommand(Engine& e, platform::VolumeClass cls);

// The command tables of the players (audio/music.cpp, audio/channels.cpp, audio/volume.cpp).
std::span<const CommandEntry> musicCommands();
std::span<const CommandEntry> channelCommands();
std::span<const CommandEntry> volumeCommands();
std::span<const CommandEntry> videoCommands();

// Closes a video that plays (its wait then ends) and deletes its extracted file.
void stopVideo(Engine& e);

}  // namespace tesmark
