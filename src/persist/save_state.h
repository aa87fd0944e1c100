// The state of save games: the slot settings, the snapshot a save writes and the marks that
// keep the snapshot cheap.
//
// A save stores the state at the last qualifying statement (the start of the current page),
// not at the moment of saving. Rather than copy the whole game state before every statement,
// the snapshot is a copy of the saved fields (SaveImage) brought up to date before each
// qualifying statement from marks of what may have changed since the last one: one bit per
// local variable written, and one bit per part of the layout that a command, a text line or a
// wait may have touched. A statement that changed nothing costs a few flag tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/variables.h"
#include "graphics/bmp.h"
#include "persist/save_image.h"

namespace tesmark {

struct Engine;

// The parts of the save layout, each brought up to date as a whole when marked.
namespace saved {
inline constexpr uint32_t kWindow = 1u << 0;   // window, text and cursor settings, effects
inline constexpr uint32_t kScene = 1u << 1;    // background, standing pictures, sprites
inline constexpr uint32_t kStack = 1u << 2;    // the subroutine and loop stack
inline constexpr uint32_t kFilters = 1u << 3;  // monochrome and negative
inline constexpr uint32_t kSound = 1u << 4;    // what plays
inline constexpr uint32_t kBars = 1u << 5;     // bars and number displays
inline constexpr uint32_t kButtons = 1u << 6;  // the button picture, the right-click switch
inline constexpr uint32_t kArrays = 1u << 7;   // array variables
inline constexpr uint32_t kVariables = 1u << 8;  // every local variable, not only the marked ones
inline constexpr uint32_t kAll = (1u << 9) - 1;
}  // namespace saved

// The local variables written since the last snapshot, as short lists; more writes than a list
// holds mark every variable (saved::kVariables).
inline constexpr int kMarkedVariables = 16;
// The lists hold 16-bit numbers: a store of a byte may alias any object, so after marking a
// variable a reader would have to load the script position again.
struct SnapshotMarks {
  uint32_t parts = saved::kAll;
  uint16_t numericCount = 0, stringCount = 0;
  std::array<uint16_t, kMarkedVariables> numeric{};
  std::array<uint16_t, kMarkedVariables> string{};
};

struct SaveState {
  bool savePointsOn = true;  // `saveon`, `saveoff`; on again at the start of each game

  // The snapshot: the saved fields, the script position it was taken at, and whether a save
  // since then has fixed the trailer (lookback text and position) in it.
  SaveImage image;
  bool taken = false;
  int position = 0;
  bool trailerWritten = false;
  SnapshotMarks marks;

  // The slot picture kept from before a system screen or the right-click subroutine covered
  // the window (persist/slot_pictures.h), and the subroutine's stack depth (-1: a screen).
  DibPicture screenBeforeMenu;
  int screenKeptAtDepth = -1;

  // Where the game's own files go (persist/game_data.h).
  bool folderChosen = false;
  std::filesystem::path dataFolder;
  std::optional<std::filesystem::path> userFolder;  // the game folder cannot be written
};

// ---- Marks: called where saved state changes ----
// Adds local variable `n` to a list of marks, or marks every variable when the list is full.
inline void noteVariable(SnapshotMarks& m, std::array<uint16_t, kMarkedVariables>& list, uint16_t& count, int n) {
  if (static_cast<unsigned>(n) >= static_cast<unsigned>(kLocalVariables)) return;
  if (count < kMarkedVariables) {
    list[count++] = static_cast<uint16_t>(n);
  } else {
    m.parts |= saved::kVariables;
  }
}
inline void noteNumericWrite(SaveState& s, int n) { noteVariable(s.marks, s.marks.numeric, s.marks.numericCount, n); }
inline void noteStringWrite(SaveState& s, int n) { noteVariable(s.marks, s.marks.string, s.marks.stringCount, n); }
inline void noteSavedParts(SaveState& s, uint32_t parts) { s.marks.parts |= parts; }

// Brings the snapshot up to the state now, at script position `position` (the marked parts).
void refreshSnapshot(Engine& e, SaveState& s, int position);
// The same for the marked parts other than numeric variables, which the caller has copied.
void refreshSnapshotParts(Engine& e, SaveState& s);

}  // namespace tesmark
