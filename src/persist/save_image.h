// The saved fields of a game, in the order of the save file, and the one routine per part that
// writes them to a file and reads them back (syncSaveImage).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/variables.h"
#include "graphics/scene.h"

namespace tesmark {

class Serializer;

inline constexpr int32_t kSaveVersion = 1;
inline constexpr int kSavedBars = kBarSlots;
inline constexpr int kSavedNumbers = kNumberSlots;
inline constexpr int32_t kSavedStackLimit = 1000;
inline constexpr size_t kSavedNameLimit = 255;     // tags and names
inline constexpr size_t kSavedStringLimit = 65536;  // a string variable (the file bounds it too)

struct SavedSprite {
  std::string name;
  int32_t x = 0, y = 0, visible = 0, cell = 0;
};

struct SavedCursor {
  std::string tag;  // empty: the default cursor
  int32_t relative = 1, x = 0, y = 0;
};

// What plays, as a save records it.
struct SavedSound {
  std::string midiName;
  std::string waveName;
  int32_t cdTrack = -1;
  int32_t midiLoops = 0, waveLoopRequest = 0, cdLoops = 0, musicLoops = 0;
  int32_t musicSaved = 0;
  std::string musicName;  // empty unless musicSaved
};

struct SaveImage {
  int32_t version = kSaveVersion;

  // Window, text and cursor settings (fields 2-34).
  int32_t bold = 1, shadow = 1;
  int32_t lookbackLength = 0;
  int32_t rightClickEnabled = 1;
  int32_t red = 255, blue = 255, green = 255;
  std::array<SavedCursor, 2> cursors;
  int32_t windowEffect = 1, windowEffectDuration = 0;
  std::string windowEffectImage;
  int32_t textLeft = 8, textTop = 16, columns = 23, rows = 16;
  int32_t fontWidth = 26, fontHeight = 26, pitchX = 26, pitchY = 28;
  int32_t backgroundColour = 0x999999;
  int32_t textSpeed = 20;
  int32_t windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;
  std::string windowPicture;

  // The scene (fields 35-40).
  std::string background = "black";
  std::array<std::string, 3> standName;
  std::array<int32_t, 3> standX{}, standY{}, standCell{};
  std::array<SavedSprite, kSprites> sprites;

  // Variables 0-199 and the stack (fields 41-43).
  std::array<int32_t, kLocalVariables> num{};
  std::array<std::string, kLocalVariables> str;
  std::vector<int32_t> stack;
  bool stackDamaged = false;  // read: the file's depth was outside 0..kSavedStackLimit

  // Filters and sound (fields 44-51).
  std::array<int32_t, 4> monochrome{};  // on, blue, green, red
  int32_t negative = 0;
  SavedSound sound;

  int32_t eraseMode = 1, textMode = 1;  // fields 52-53

  // Bars and number displays (fields 54-55, version 1 only): the arguments in command order.
  std::array<std::array<int32_t, 7>, kSavedBars> bars{};
  std::array<std::array<int32_t, 6>, kSavedNumbers> numbers{};

  // Fields 56-62.
  int32_t menuSpeed = 1;
  int32_t allSpritesHidden = 0;
  int32_t lookbackOn = 1;
  std::string buttonPicture;
  std::vector<int32_t> arrayElements;  // every declared array's elements, in declaration order
  int32_t effectSpeed = 0;
  int32_t eraseVariant = 0;

  // The trailer (fields 63-65): the lookback text at the first save from the snapshot, and the
  // snapshot's script position as a line and a statement on it.
  std::string lookbackText;
  int32_t line = 0;
  int32_t statement = 0;
};

// Writes or reads fields 1-62. Reading takes as many array elements as `arrayElements` holds
// when called (the arrays the game declares); fields 54 and 55 only with version 1.
void syncSaveBody(Serializer& s, SaveImage& image);
// Fields 63-65.
void syncSaveTrailer(Serializer& s, SaveImage& image);

// A whole save file: body and trailer.
inline void syncSaveImage(Serializer& s, SaveImage& image) {
  syncSaveBody(s, image);
  syncSaveTrailer(s, image);
}

}  // namespace tesmark
