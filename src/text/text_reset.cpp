// The text subsystem's resets: the start state of a game and the start-up values of a cycle.
#include "engine/engine.h"
#include "platform/fonts.h"
#include "text/click_wait.h"
#include "text/lookback.h"
#include "text/message_window.h"

namespace tesmark {

void resetTextStartState(Engine& e) {
  TextState& t = e.text;
  resetMessageWindow(e);
  loadDefaultCursors(e);
  t.activeCursor = 0;
  t.inTextSubroutine = false;
  // The flags are set before the history is reset, so it starts over with recording on and the
  // lookback screen down.
  t.lookbackSettings.recording = true;
  t.lookbackSettings.active = false;
  lookbackReset(e);
}

void resetTextCycleSettings(Engine& e) {
  TextState& t = e.text;
  // The default face comes first because the requested and current faces are copied from it; a
  // face left by the previous cycle would otherwise survive in them.
  t.defaultFace = std::string(platform::kDefaultFaceSjis);
  t.requestedFace = t.defaultFace;
  t.currentFace = t.defaultFace;
  t.defaultSpeed = {40, 10, 0};
  t.menuSpeed = 1;
  t.linkColour = Rgb{255, 255, 64};
  t.eraseMode = 1;
  t.clickstr.clear();
  t.clickstrLines = 0;
  t.clickVoice = {};
  t.automodeTime = 1000;
  t.kidokuMode = true;
  t.textgosubLabel.clear();
  // Goes together with the label cleared above: without a label there is no text subroutine to
  // call.
  e.run.textSubroutine = false;
  LookbackSettings& l = t.lookbackSettings;
  l.red = 255;
  l.green = 255;
  l.blue = 64;
  l.voice.clear();
  l.buttonNames = {};
  l.olderSprite = l.newerSprite = -1;
}

}  // namespace tesmark
