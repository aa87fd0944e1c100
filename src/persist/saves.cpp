// Save games: the snapshot before qualifying statements, saving a slot, and loading one in the
// restore order with the position check.
#include "persist/saves.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "audio/audio_state.h"
#include "audio/sound.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "interaction/interaction_settings.h"
#include "persist/game_data.h"
#include "persist/save_image.h"
#include "persist/save_state.h"
#include "persist/serializer.h"
#include "persist/slot_pictures.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace tesmark {
namespace {

namespace fs = std::filesystem;

// Written as save999.dat by saveErrorSlot; slotOfFileName reads that name back as an ordinary slot
// number.
constexpr int kErrorSlot = 999;
// Far beyond any save the format can describe; a bigger file is none of ours.
constexpr size_t kSaveFileLimit = 256u << 20;
constexpr std::string_view kDefaultCursorTag[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

// Compares before copying, so a string that has not changed costs no write when the snapshot is
// refreshed before a statement.
template <typename T>
void assignIfDifferent(T& to, const T& from) {
  if (to != from) to = from;
}

// ---- Capturing the saved fields, part by part ----

void captureWindow(Engine& e, SaveImage& m) {
  const TextState& t = e.text;
  const MessageWindow& w = t.window;
  m.version = kSaveVersion;
  m.bold = w.bold;
  m.shadow = w.shadow;
  m.lookbackLength = t.lookback.length;
  // Captured here and again under saved::kButtons in captureParts, so marking either part brings
  // the switch up to date.
  m.rightClickEnabled = e.rightClick->enabled ? 1 : 0;
  m.red = t.colour.r;
  m.green = t.colour.g;
  m.blue = t.colour.b;
  for (int i = 0; i < 2; ++i) {
    const ClickCursor& c = t.cursors[i];
    assignIfDifferent(m.cursors[i].tag, c.name);
    m.cursors[i].relative = c.relative ? 1 : 0;
    m.cursors[i].x = c.x;
    m.cursors[i].y = c.y;
  }
  m.windowEffect = e.effects.windowEffect.number;
  m.windowEffectDuration = e.effects.windowEffect.duration;
  assignIfDifferent(m.windowEffectImage, e.effects.windowEffect.image);
  m.textLeft = w.textLeft;
  m.textTop = w.textTop;
  m.columns = w.columns;
  m.rows = w.rows;
  m.fontWidth = w.fontWidth;
  m.fontHeight = w.fontHeight;
  m.pitchX = w.pitchX;
  m.pitchY = w.pitchY;
  m.backgroundColour = w.backgroundColour;
  m.textSpeed = w.textSpeed;
  m.windowLeft = w.windowLeft;
  m.windowTop = w.windowTop;
  m.windowRight = w.windowRight;
  m.windowBottom = w.windowBottom;
  // A background colour of -1 means the window is drawn from a picture. Only then is the picture's
  // name saved, and loadSaveBytes makes the same test before it loads the picture again.
  if (w.backgroundColour == -1) {
    assignIfDifferent(m.windowPicture, e.surfaces.windowImageSurface.name);
  } else {
    m.windowPicture.clear();
  }
  m.eraseMode = t.eraseMode;
  m.textMode = t.textMode;
  m.menuSpeed = t.menuSpeed;
  m.lookbackOn = t.lookbackSettings.recording ? 1 : 0;
  m.effectSpeed = e.effects.speed;
  // Derived from the erase mode: 2 gives 1, anything else 0. applyWindow restores `eraseMode`
  // itself and does not read this field.
  m.eraseVariant = t.eraseMode == 2 ? 1 : 0;
}

void captureScene(Engine& e, SaveImage& m) {
  const Scene& sc = e.scene;
  assignIfDifferent(m.background, sc.bgName);
  for (int k = 0; k < 3; ++k) {
    assignIfDifferent(m.standName[k], sc.stand[k].name);
    m.standX[k] = sc.stand[k].x;
    m.standY[k] = sc.stand[k].y;
    // The cell shown is kept by the surface, not by the scene slot, for standing pictures and
    // sprites alike; a cell change therefore has to mark saved::kScene too.
    m.standCell[k] = e.surfaces.standSurface[k].cell;
  }
  for (int n = 0; n < kSprites; ++n) {
    const SpriteSlot& from = sc.sprites[n];
    SavedSprite& to = m.sprites[n];
    assignIfDifferent(to.name, from.name);
    to.x = from.x;
    to.y = from.y;
    to.visible = from.visible;
    to.cell = e.surfaces.spriteSurface[n].cell;
  }
  // Captured with the scene but put back by applyFilters, so a change to this flag must mark
  // saved::kScene, not saved::kFilters.
  m.allSpritesHidden = sc.allSpritesHidden ? 1 : 0;
}

void captureFilters(Engine& e, SaveImage& m) {
  const Scene& sc = e.scene;
  // The order is on, blue, green, red; applyFilters reads the same four places by index, so both
  // must change together.
  m.monochrome = {sc.monochrome ? 1 : 0, sc.monoBlue, sc.monoGreen, sc.monoRed};
  m.negative = sc.negaMode;
}

void captureSound(Engine& e, SavedSound& to) {
  const AudioState& a = *e.sound;
  assignIfDifferent(to.midiName, a.player.midiName);
  assignIfDifferent(to.waveName, a.player.waveName);
  to.cdTrack = a.player.cdTrack;
  to.midiLoops = a.player.midiLoops ? 1 : 0;
  to.waveLoopRequest = a.player.waveLoopRequest;
  to.cdLoops = a.player.cdLoops ? 1 : 0;
  to.musicLoops = a.music.loops ? 1 : 0;
  to.musicSaved = a.music.saved ? 1 : 0;
  if (a.music.saved) {
    assignIfDifferent(to.musicName, a.music.name);
  } else {
    to.musicName.clear();
  }
}

// In the order of the commands' arguments: the value first, the colour last.
void captureBarsAndNumbers(Engine& e, SaveImage& m) {
  for (int i = 0; i < kSavedBars; ++i) {
    const BarSlot& b = e.scene.bars[i];
    m.bars[i] = {b.value, b.x, b.y, b.width, b.height, b.maximum, static_cast<int32_t>(b.colour)};
  }
  for (int i = 0; i < kSavedNumbers; ++i) {
    const NumberSlot& n = e.scene.numbers[i];
    m.numbers[i] = {n.value, n.x, n.y, n.a, n.b, static_cast<int32_t>(n.colour)};
  }
}

void applyBarsAndNumbers(Engine& e, const SaveImage& m) {
  for (int i = 0; i < kSavedBars; ++i) {
    const auto& v = m.bars[i];
    // The saved order puts the value first, while BarSlot takes it fifth: a saved {50, 10, 20,
    // ...} becomes a bar at x 10, y 20 with value 50. The colour is cut to its low 24 bits, as it
    // is for the numbers below.
    e.scene.bars[i] = BarSlot{v[1], v[2], v[3], v[4], v[0], v[5], static_cast<uint32_t>(v[6]) & 0xFFFFFF};
  }
  for (int i = 0; i < kSavedNumbers; ++i) {
    const auto& v = m.numbers[i];
    e.scene.numbers[i] = NumberSlot{v[1], v[2], v[3], v[4], v[0], static_cast<uint32_t>(v[5]) & 0xFFFFFF};
  }
}

void captureArrays(Engine& e, SaveImage& m) {
  m.arrayElements.clear();
  // The elements are laid end to end with no sizes between them: arrays of 10 and 5 give 15
  // numbers. Only the order and sizes of the declared arrays tell applyVariablesAndStack where
  // each one begins.
  for (const ArrayRecord& a : e.vars.arrays) m.arrayElements.insert(m.arrayElements.end(), a.data.begin(), a.data.end());
}

void captureMarkedVariables(Engine& e, SaveImage& m, const SnapshotMarks& marks) {
  // The lists hold indices, not values, so a variable written twice is simply copied twice with
  // its present value.
  for (int i = 0; i < marks.numericCount; ++i) m.num[marks.numeric[i]] = e.vars.num[marks.numeric[i]];
  for (int i = 0; i < marks.stringCount; ++i) assignIfDifferent(m.str[marks.string[i]], e.vars.str[marks.string[i]]);
}

// Copies the marked parts into `m` and leaves the others as an earlier call filled them. The marks
// are not cleared here; that is left to refreshSnapshotParts. Saved state that changes without a
// mark therefore keeps its old value in the next save.
void captureParts(Engine& e, SaveImage& m, const SnapshotMarks& marks) {
  const uint32_t parts = marks.parts;
  if (parts & saved::kWindow) captureWindow(e, m);
  if (parts & saved::kScene) captureScene(e, m);
  if (parts & saved::kVariables) {
    // With every variable marked the lists are ignored: they may have overflowed and no longer
    // name each variable written.
    std::copy_n(e.vars.num.begin(), kLocalVariables, m.num.begin());
    for (int n = 0; n < kLocalVariables; ++n) assignIfDifferent(m.str[n], e.vars.str[n]);
  } else {
    captureMarkedVariables(e, m, marks);
  }
  // Only the entries below the current depth are copied, so the vector's size is the depth that a
  // load restores.
  if (parts & saved::kStack) m.stack.assign(e.stack.entries.begin(), e.stack.entries.begin() + e.stack.depth);
  if (parts & saved::kFilters) captureFilters(e, m);
  if (parts & saved::kSound) captureSound(e, m.sound);
  if (parts & saved::kBars) captureBarsAndNumbers(e, m);
  if (parts & saved::kButtons) {
    assignIfDifferent(m.buttonPicture, e.surfaces.buttonSurface.name);
    m.rightClickEnabled = e.rightClick->enabled ? 1 : 0;
  }
  if (parts & saved::kArrays) captureArrays(e, m);
}

// ---- The trailer ----

void writeTrailer(Engine& e, SaveState& s) {
  SaveImage& m = s.image;
  const LookbackBuffer& b = e.text.lookback;
  const auto* text = reinterpret_cast<const char*>(b.text.data());
  // The text ends at the first zero byte, or at the end of the buffer when there is none.
  m.lookbackText.assign(text, strnlen(text, b.text.size()));
  const uint8_t* script = e.script.data();
  const int pos = std::clamp(s.position, 0, std::max(e.script.length, 0));
  m.line = script ? static_cast<int32_t>(std::count(script, script + pos, '\n')) : 0;
  int32_t colons = 0;
  if (script) {
    // The scan begins at the position itself, so a snapshot taken on a colon counts that colon and
    // comes back just past it. The start is held to the last byte because the position may equal
    // the script's length.
    for (int p = std::min(pos, e.script.length - 1); p >= 0 && script[p] != '\n'; --p) {
      if (script[p] == ':') ++colons;
    }
  }
  m.statement = colons;
}

// ---- Loading ----

[[noreturn]] void reportDamaged(Engine& e) { reportError(e, "エラー", "セーブデータが壊れています。"); }

// Whether the stack of a file can be the engine's: read from the top, a subroutine frame is one
// return position inside the script, a loop frame four entries ending in a negated body
// position inside the script, with a variable number in range.
bool stackFits(const std::vector<int32_t>& stack, int scriptLength) {
  // Working down from the top is what makes the frames separable, since only the last entry of a
  // frame tells its kind. With a script of 500 bytes, {120, 5, 10, 1, -80} passes: -80 closes a
  // loop frame on variable 5, and 120 is then a return position.
  size_t top = stack.size();
  while (top > 0) {
    const int32_t entry = stack[top - 1];
    if (entry > 0) {
      if (entry > scriptLength) return false;
      top -= 1;
      continue;
    }
    // Negated in 64 bits because the lowest 32-bit value has no positive counterpart. An entry of
    // 0 also lands here, as a loop whose body starts at position 0.
    if (top < 4 || -static_cast<int64_t>(entry) > scriptLength) return false;
    const int32_t var = stack[top - 4];
    // This kVariables is the number of variables, not the mark bit saved::kVariables.
    if (var < 0 || var >= kVariables) return false;
    top -= 4;
  }
  return true;
}

// Turns the saved name into the colour setBackground takes: "#FF8000" gives 0xFF8000. Any other
// name, including one like "#12345G" where a digit fails, is passed with no colour.
void restoreBackground(Engine& e, const std::string& name) {
  std::optional<uint32_t> colour;
  if (name.empty() || name == "black") {
    colour = 0;
  } else if (name == "white") {
    colour = 0xFFFFFF;
  } else if (name.size() == 7 && name[0] == '#') {
    colour = 0;
    for (int i = 1; i < 7; ++i) {
      const char c = name[i];
      // Setting bit 0x20 folds A-F onto a-f, so both cases of a hexadecimal digit are accepted.
      const int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
      if (digit < 0) {
        colour.reset();
        break;
      }
      *colour = *colour << 4 | static_cast<uint32_t>(digit);
    }
  }
  setBackground(e, name, colour);
}

// Call it after the picture is loaded or released, because the limit comes from the surface's
// present cell count. A saved cell 7 on a picture of 4 cells becomes 3, and a count of 0 gives
// cell 0.
void setCell(Surface& s, int32_t cell) { s.cell = std::clamp<int32_t>(cell, 0, std::max(s.cellCount, 1) - 1); }

// Sets fields only and loads no picture. The cursor names set here are what reloadCursors loads
// later, and loadSaveBytes sees to the window picture and the lookback length itself.
void applyWindow(Engine& e, const SaveImage& m) {
  TextState& t = e.text;
  MessageWindow& w = t.window;
  w.bold = m.bold;
  w.shadow = m.shadow;
  e.rightClick->enabled = m.rightClickEnabled != 0;
  // Each component keeps its low eight bits, so a saved 256 becomes 0.
  t.colour = Rgb{static_cast<uint8_t>(m.red), static_cast<uint8_t>(m.green), static_cast<uint8_t>(m.blue)};
  for (int i = 0; i < 2; ++i) {
    ClickCursor& c = t.cursors[i];
    c.name = m.cursors[i].tag.empty() ? std::string(kDefaultCursorTag[i]) : m.cursors[i].tag;
    c.relative = m.cursors[i].relative != 0;
    c.x = m.cursors[i].x;
    c.y = m.cursors[i].y;
  }
  e.effects.windowEffect = EffectEntry{m.windowEffect, m.windowEffectDuration, m.windowEffectImage};
  w.textLeft = m.textLeft;
  w.textTop = m.textTop;
  w.columns = m.columns;
  w.rows = m.rows;
  w.fontWidth = m.fontWidth;
  w.fontHeight = m.fontHeight;
  w.pitchX = m.pitchX;
  w.pitchY = m.pitchY;
  w.backgroundColour = m.backgroundColour;
  w.textSpeed = m.textSpeed;
  w.windowLeft = m.windowLeft;
  w.windowTop = m.windowTop;
  w.windowRight = m.windowRight;
  w.windowBottom = m.windowBottom;
  t.eraseMode = m.eraseMode;
  t.textMode = m.textMode;
  t.menuSpeed = std::clamp<int32_t>(m.menuSpeed, 0, 2);
  t.lookbackSettings.recording = m.lookbackOn != 0;
  e.effects.speed = m.effectSpeed;
}

// Overwrites the local variables only; the global ones are not part of a save and keep their
// values.
void applyVariablesAndStack(Engine& e, const SaveImage& m) {
  std::copy_n(m.num.begin(), kLocalVariables, e.vars.num.begin());
  for (int n = 0; n < kLocalVariables; ++n) e.vars.str[n] = m.str[n];
  e.stack.depth = static_cast<int>(m.stack.size());
  // The copy has no bound of its own. It relies on loadSaveBytes having refused a file whose depth
  // was outside 0..kSavedStackLimit.
  std::copy(m.stack.begin(), m.stack.end(), e.stack.entries.begin());
  size_t at = 0;
  for (ArrayRecord& a : e.vars.arrays) {
    // Each array takes the next run of elements: with sizes 10 and 5, the first gets 0-9 and the
    // second 10-14. The inner minimum keeps the unsigned subtraction from wrapping.
    const size_t n = std::min(a.data.size(), m.arrayElements.size() - std::min(at, m.arrayElements.size()));
    std::copy_n(m.arrayElements.begin() + static_cast<std::ptrdiff_t>(at), n, a.data.begin());
    at += n;
  }
}

void applyFilters(Engine& e, const SaveImage& m) {
  Scene& sc = e.scene;
  sc.monochrome = m.monochrome[0] != 0;
  sc.monoBlue = m.monochrome[1];
  sc.monoGreen = m.monochrome[2];
  sc.monoRed = m.monochrome[3];
  sc.negaMode = m.negative;
  sc.allSpritesHidden = m.allSpritesHidden != 0;
}

// Runs after applyWindow, which sets the names. The flag's former value is put back so that later
// loads treat a missing picture as they did before.
void reloadCursors(Engine& e) {
  const bool optional = e.images.optionalPictureLoad;
  e.images.optionalPictureLoad = true;  // a missing cursor picture becomes a blank one
  for (int i = 0; i < 2; ++i) load(e, e.surfaces.cursorSurface[i], e.text.cursors[i].name);
  e.images.optionalPictureLoad = optional;
}

// Rebuilds the scene's slots and surfaces from the saved names; loadSaveBytes composes and shows
// the result afterwards. Each surface is released before its name is tested, so a slot saved empty
// does not keep the previous game's picture.
void applyScene(Engine& e, const SaveImage& m) {
  Scene& sc = e.scene;
  ScreenSurfaces& s = e.surfaces;
  s.screenSurface.fillRect(0, 0, e.screenWidth, e.screenHeight, 0);
  clearPage(e);
  s.bgSurface.createPicture(e.screenWidth, e.screenHeight);
  restoreBackground(e, m.background);
  for (int k = 0; k < 3; ++k) {
    sc.stand[k].name = m.standName[k];
    sc.stand[k].x = m.standX[k];
    sc.stand[k].y = m.standY[k];
    s.standSurface[k].releasePicture();
    if (!m.standName[k].empty()) loadWithJpegFallback(e, s.standSurface[k], m.standName[k]);
    setCell(s.standSurface[k], m.standCell[k]);
  }
  for (int n = 0; n < kSprites; ++n) {
    const SavedSprite& from = m.sprites[n];
    SpriteSlot& to = sc.sprites[n];
    to.name = from.name;
    to.x = from.x;
    to.y = from.y;
    to.visible = from.visible;
    s.spriteSurface[n].releasePicture();
    if (!from.name.empty()) loadWithJpegFallback(e, s.spriteSurface[n], from.name);
    setCell(s.spriteSurface[n], from.cell);
  }
  s.buttonSurface.releasePicture();
  if (!m.buttonPicture.empty()) load(e, s.buttonSurface, m.buttonPicture);
}

// Everything stops at once, without fading: the CD, the MIDI, the compressed music, the wave
// and the looping channels (sounds played once on other channels go on).
void silenceForLoad(Engine& e) {
  AudioState& a = *e.sound;
  // The fade times are settings that a save does not hold, so they are set to zero only for the
  // stopping and then put back.
  const uint32_t cdFade = a.cd.fadeOutMs, musicFade = a.music.fadeOutMs;
  a.cd.fadeOutMs = 0;
  a.music.fadeOutMs = 0;
  stopAllSound(e, false);
  stopWave(e);
  for (int c = 0; c < kSoundChannels; ++c) {
    if (a.channels.channels[c].loops) releaseChannel(e, c);
  }
  a.cd.fadeOutMs = cdFade;
  a.music.fadeOutMs = musicFade;
}

// What played at the snapshot plays again: the CD track, the MIDI, a looping wave (a wave
// played once is not restarted) and compressed music that was started to be saved.
void restartSavedSound(Engine& e, const SavedSound& s) {
  // A track of -1 means no CD was playing, and an empty name means the same for the other kinds.
  if (s.cdTrack != -1) playCdTrack(e, s.cdTrack, s.cdLoops != 0);
  if (!s.midiName.empty()) startMidi(e, s.midiName, s.midiLoops != 0);
  if (!s.waveName.empty() && s.waveLoopRequest != 0) startWave(e, s.waveName, true);
  if (!s.musicName.empty()) startCompressedMusic(e, s.musicName, s.musicLoops != 0, s.musicSaved != 0);
}

}  // namespace

// ---- The snapshot ----

void refreshSnapshotParts(Engine& e, SaveState& s) {
  // The marks are cleared only after the copy has used them. The position and `trailerWritten` are
  // left alone here, so a caller that does not go through refreshSnapshot has to set them itself.
  captureParts(e, s.image, s.marks);
  s.marks.parts = 0;
  s.marks.numericCount = 0;
  s.marks.stringCount = 0;
  s.taken = true;
}

void refreshSnapshot(Engine& e, SaveState& s, int position) {
  refreshSnapshotParts(e, s);
  s.position = position;
  // Makes the next save build a new trailer for this position instead of reusing the one from the
  // previous snapshot.
  s.trailerWritten = false;
}

// A fresh SnapshotMarks has every part set, so the whole state is copied while the engine's own
// snapshot and marks stay untouched. The trailer fields of `image` are not filled.
void captureSaveImage(Engine& e, SaveImage& image) {
  captureParts(e, image, SnapshotMarks{});
}

std::string slotFileName(int slot) { return "save" + std::to_string(slot) + ".dat"; }

// The inverse of slotFileName, ignoring case: "SAVE12.DAT" gives 12.
std::optional<int> slotOfFileName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  // "save" and ".dat" take eight characters, so these lengths leave one to six digits. The largest
  // slot, 999999, fits an int, and the loop below cannot overflow.
  if (lower.size() < 9 || lower.size() > 14 || !lower.starts_with("save") || !lower.ends_with(".dat")) return std::nullopt;
  int slot = 0;
  for (size_t i = 4; i < lower.size() - 4; ++i) {
    if (lower[i] < '0' || lower[i] > '9') return std::nullopt;
    slot = slot * 10 + (lower[i] - '0');
  }
  if (slotFileName(slot) != lower) return std::nullopt;  // "save01.dat" is no slot's
  return slot;
}

// Writes the snapshot, not the state at the moment of the call. The result is false only when the
// save file itself could not be written; the time stamp and the slot picture do not affect it.
bool saveToSlot(Engine& e, int slot) {
  SaveState& s = *e.saveState;
  // Before the first snapshot (a save from the define block's end) the state now is saved.
  if (!s.taken) {
    s.marks.parts = saved::kAll;
    refreshSnapshot(e, s, e.script.position);
  }
  // The trailer is built once per snapshot. A second save from the same snapshot reuses it, even
  // when the lookback text has changed in between.
  if (!s.trailerWritten) {
    s.trailerWritten = true;
    writeTrailer(e, s);
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(64 * 1024);
  Serializer out = Serializer::writingTo(bytes);
  syncSaveImage(out, s.image);
  const std::string name = slotFileName(slot);
  // The old picture goes first, so a stop before the new one is written leaves the slot without a
  // picture rather than with the previous save's.
  removeSlotPicture(e, slot);
  // `noteFailure` is false because the failure is reported below; otherwise the player would be
  // told twice.
  if (!writeGameData(e, name, bytes, false)) {
    // The player asked for this save: every failure is said, in a box.
    const std::string text = name + "に書き込めませんでした。フォルダが書き込み禁止か、ディスクが一杯です。";
    std::cerr << "tesmark: " << text << std::endl;
    // No box is opened while an error is already being reported, as can happen with a save to the
    // error slot. The line on the error stream is written either way.
    if (!e.reportingError) {
      e.platform.dialogs().messageBox("セーブエラー", text, platform::MessageBoxKind::Ok, platform::MessageBoxIcon::Stop);
    }
    return false;
  }
  // The file's time is the platform's time of day, so headless runs stamp the same time.
  if (std::optional<fs::path> path = gameDataToRead(e, name)) {
    const int64_t seconds = e.platform.clock().instantOf(e.platform.clock().timeOfDay());
    const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    std::error_code ec;
    // The error code is ignored: the save is already complete, and at worst slotTime shows the
    // time the file system gave it.
    fs::last_write_time(*path, std::chrono::file_clock::from_sys(sys), ec);
  }
  writeSlotPicture(e, slot);
  return true;
}

void saveErrorSlot(Engine& e) { saveToSlot(e, kErrorSlot); }

// Reports a failing file once until it has been written again. For one name, failure, failure,
// success, failure gives two lines on the error stream but at most one box, because `shown` is not
// cleared here.
void noteGameFileWrite(Engine& e, std::string_view fileNameUtf8, bool written) {
  WriteFailures& w = e.writeFailures;
  const std::string name(fileNameUtf8);
  if (written) {
    w.failing.erase(name);
    return;
  }
  // `second` is false when the name was already in the set, which means this failure has been
  // reported.
  if (!w.failing.insert(name).second) return;
  const std::string text = "ファイル" + name + "に書き込めません。フォルダが書き込み禁止か、ディスクが一杯です。";
  std::cerr << "tesmark: " << text << std::endl;
  if (e.options.window && !w.shown) {
    // Set before the box opens, so a failure noted while it is up cannot open another.
    w.shown = true;
    e.platform.dialogs().messageBox("書き込みエラー", text, platform::MessageBoxKind::Ok, platform::MessageBoxIcon::Stop);
  }
}

// nullopt stands both for a slot without a file and for a time that cannot be read. The conversion
// mirrors the one in saveToSlot, so the time stamped there is the time shown.
std::optional<platform::TimeOfDay> slotTime(Engine& e, int slot) {
  std::optional<fs::path> path = gameDataToRead(e, slotFileName(slot));
  if (!path) return std::nullopt;
  std::error_code ec;
  const auto time = fs::last_write_time(*path, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(time);
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
  return e.platform.clock().calendarAt(seconds);
}

std::optional<int> scriptPositionOf(const uint8_t* script, int length, int32_t line, int32_t statement) {
  if (!script || line < 0 || statement < 0) return std::nullopt;
  int pos = 0;
  for (int32_t n = 0; n < line; ++n) {
    // After a final line feed `pos` equals the length, the search covers zero bytes, and a further
    // line is refused.
    const void* feed = std::memchr(script + pos, '\n', static_cast<size_t>(length - pos));
    if (!feed) return std::nullopt;
    pos = static_cast<int>(static_cast<const uint8_t*>(feed) - script) + 1;
  }
  for (int32_t n = 0; n < statement; ++n) {
    while (pos < length && script[pos] != ':' && script[pos] != '\n') ++pos;
    // The search also stops at a line feed, so a statement number cannot run over into the next
    // line.
    if (pos >= length || script[pos] != ':') return std::nullopt;
    ++pos;
  }
  return pos;
}

bool loadSlot(Engine& e, int slot) {
  std::optional<std::string> bytes = readGameData(e, slotFileName(slot), kSaveFileLimit);
  // False means the file is missing, not a regular file or over the limit. A damaged file does not
  // come back as false, because reportDamaged does not return.
  if (!bytes) return false;
  loadSaveBytes(e, *bytes);
  return true;
}

void loadSaveBytes(Engine& e, std::string_view bytes) {
  // Everything is read and checked before the game changes, so a refused file leaves it as it was.
  SaveImage m;
  size_t elements = 0;
  for (const ArrayRecord& a : e.vars.arrays) elements += a.data.size();
  // The size set here decides how many elements syncSaveImage reads. If the game declares 15 and
  // the file holds 20, five stay unread and the atEnd test below refuses the file.
  m.arrayElements.assign(elements, 0);
  Serializer in = Serializer::readingFrom(bytes);
  syncSaveImage(in, m);
  // A file cut short could only be restored to a place it does not name.
  if (in.shortInput()) reportDamaged(e);
  // Tested before the leftover bytes, since another version can have another layout and would
  // otherwise be reported as another game's save.
  if (m.version != kSaveVersion) {
    reportError(e, "エラー", "セーブデータの形式が違います（別の版のセーブデータです）。");
  }
  if (!in.atEnd()) {
    // Longer than this game's layout: the game declares other arrays, so it wrote another game's save.
    reportError(e, "エラー", "このゲームのセーブデータではありません。");
  }
  // The place is looked up in the script now loaded, so a save whose line or statement that script
  // lacks is refused.
  const std::optional<int> position = scriptPositionOf(e.script.data(), e.script.length, m.line, m.statement);
  if (!position || m.stackDamaged || !stackFits(m.stack, e.script.length) || m.columns < 0 || m.rows < 0) {
    reportDamaged(e);
  }

  // 1-2: silence, and an empty lookback.
  silenceForLoad(e);
  LookbackBuffer& lb = e.text.lookback;
  std::memset(lb.text.data(), ' ', kLookbackSize);
  // The buffer has one byte more than kLookbackSize. This zero ends the text, and the later copy
  // of the saved text stops short of it; a shorter text is followed by the spaces set above.
  lb.text[kLookbackSize] = 0;
  lb.length = 0;
  lb.pageMarked = false;
  // 3: the saved fields.
  applyWindow(e, m);
  applyVariablesAndStack(e, m);
  applyFilters(e, m);
  // restartSavedSound skips an empty name, so without these two assignments the next captureSound
  // could record the music of the game left behind.
  e.sound->music.name = m.sound.musicName;  // even when empty
  e.sound->music.saved = m.sound.musicSaved != 0;
  applyBarsAndNumbers(e, m);
  // 4: the lookback text and the position.
  std::memcpy(lb.text.data(), m.lookbackText.data(), std::min<size_t>(m.lookbackText.size(), kLookbackSize));
  lb.length = std::clamp<int32_t>(m.lookbackLength, 0, kLookbackSize);
  // Set before the snapshot at the end, which takes its position from here.
  e.script.position = *position;
  // 5: the click cursors.
  reloadCursors(e);
  // 6: a cleared page; the window picture again.
  e.text.windowVisible = false;
  e.text.windowInScene = false;
  e.text.cursor = TextCursor{};
  e.text.linkCount = 0;
  if (m.backgroundColour == -1 && !m.windowPicture.empty()) {
    loadWithJpegFallback(e, e.surfaces.windowImageSurface, m.windowPicture);
  }
  // 7-10: the screen cleared, then background, standing pictures, sprites and buttons.
  applyScene(e, m);
  // 11: the music.
  restartSavedSound(e, m.sound);
  // 12: shown at once.
  composeScene(e, std::nullopt);
  runEffect(e, 1, 0, "", std::nullopt);
  // Another game now: a picture kept for saves from behind a menu is no longer its screen.
  dropScreenBeforeMenu(e);
  // 13: a new snapshot of the loaded state.
  e.saveState->marks.parts = saved::kAll;
  // The previous snapshot described the state before the load. With every part marked it is
  // replaced whole, so a save made straight away stores the loaded position and builds its trailer
  // from the restored lookback.
  refreshSnapshot(e, *e.saveState, e.script.position);
}

}  // namespace tesmark
