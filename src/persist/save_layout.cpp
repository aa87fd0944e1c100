// The save file layout, field by field. Each routine serves saving and loading, so the two
// cannot drift apart.
#include "persist/save_image.h"
#include "persist/serializer.h"
#include "text/text_state.h"

namespace tesmark {
namespace {

// The version comes first because syncLateFields decides by it which fields the file has. Note the
// colour's order: red, blue, green.
void syncWindowSettings(Serializer& s, SaveImage& m) {
  s.sync(m.version);
  s.sync(m.bold);
  s.sync(m.shadow);
  s.sync(m.lookbackLength);
  s.sync(m.rightClickEnabled);
  s.sync(m.red);
  s.sync(m.blue);
  s.sync(m.green);
  for (SavedCursor& c : m.cursors) s.sync(c.tag, kSavedNameLimit);
  s.sync(m.windowEffect);
  s.sync(m.windowEffectDuration);
  s.sync(m.windowEffectImage, kSavedNameLimit);
  // The order of this list is the order in the file; moving an entry breaks existing saves.
  for (int32_t* v : {&m.textLeft, &m.textTop, &m.columns, &m.rows, &m.fontWidth, &m.fontHeight, &m.pitchX,
                     &m.pitchY, &m.backgroundColour, &m.textSpeed, &m.windowLeft, &m.windowTop, &m.windowRight,
                     &m.windowBottom}) {
    s.sync(*v);
  }
  s.sync(m.windowPicture, kSavedNameLimit);
  // The cursors are stored by column, both flags, then both x, then both y, apart from their tags
  // further up.
  for (SavedCursor& c : m.cursors) s.sync(c.relative);
  for (SavedCursor& c : m.cursors) s.sync(c.x);
  for (SavedCursor& c : m.cursors) s.sync(c.y);
}

void syncScene(Serializer& s, SaveImage& m) {
  s.sync(m.background, kSavedNameLimit);
  for (std::string& name : m.standName) s.sync(name, kSavedNameLimit);
  s.sync(m.standX.data(), 3);
  s.sync(m.standY.data(), 3);
  s.sync(m.standCell.data(), 3);
  // Sprites, unlike the cursors, are stored record by record.
  for (SavedSprite& sp : m.sprites) {
    s.sync(sp.name, kSavedNameLimit);
    s.sync(sp.x);
    s.sync(sp.y);
    s.sync(sp.visible);
    s.sync(sp.cell);
  }
}

void syncVariablesAndStack(Serializer& s, SaveImage& m) {
  for (int n = 0; n < kLocalVariables; ++n) {
    s.sync(m.num[n]);
    s.sync(m.str[n], kSavedStringLimit);
  }
  // When writing, this is the real depth; when reading, the sync replaces it with the file's, and
  // the vector is then sized to match before its entries are read.
  int32_t depth = static_cast<int32_t>(m.stack.size());
  s.sync(depth);
  if (s.loading()) {
    // A depth the stack cannot hold marks the file as damaged; no entries are read then.
    m.stackDamaged = depth < 0 || depth > kSavedStackLimit;
    m.stack.assign(m.stackDamaged ? 0 : static_cast<size_t>(depth), 0);
  }
  s.sync(m.stack.data(), m.stack.size());
}

void syncFiltersAndSound(Serializer& s, SaveImage& m) {
  s.sync(m.monochrome.data(), 4);
  s.sync(m.negative);
  SavedSound& a = m.sound;
  s.sync(a.midiName, kSavedNameLimit);
  s.sync(a.waveName, kSavedNameLimit);
  s.sync(a.cdTrack);
  s.sync(a.midiLoops);
  s.sync(a.waveLoopRequest);
  s.sync(a.cdLoops);
  s.sync(a.musicLoops);
  s.sync(a.musicSaved);
  s.sync(a.musicName, kSavedNameLimit);
}

void syncLateFields(Serializer& s, SaveImage& m) {
  s.sync(m.eraseMode);
  s.sync(m.textMode);
  if (m.version == 1) {
    for (auto& bar : m.bars) s.sync(bar.data(), bar.size());
    for (auto& number : m.numbers) s.sync(number.data(), number.size());
  }
  s.sync(m.menuSpeed);
  s.sync(m.allSpritesHidden);
  s.sync(m.lookbackOn);
  s.sync(m.buttonPicture, kSavedNameLimit);
  // The number of elements is not in the file. The caller sizes the vector from the declared
  // arrays, and a game with other arrays shows up as missing or left-over bytes.
  s.sync(m.arrayElements.data(), m.arrayElements.size());
  s.sync(m.effectSpeed);
  s.sync(m.eraseVariant);
}

}  // namespace

// The order of these calls is part of the file format, and the version read by the first one must
// be known by the last.
void syncSaveBody(Serializer& s, SaveImage& m) {
  syncWindowSettings(s, m);
  syncScene(s, m);
  syncVariablesAndStack(s, m);
  syncFiltersAndSound(s, m);
  syncLateFields(s, m);
}

// These fields are filled by writeTrailer at the first save from a snapshot, not when the
// snapshot's parts are captured.
void syncSaveTrailer(Serializer& s, SaveImage& m) {
  s.sync(m.lookbackText, kLookbackSize);
  s.sync(m.line);
  s.sync(m.statement);
}

}  // namespace tesmark
