// The one door between the engine and the operating system.
//
// A Platform hands out narrow interfaces, each on a page of its own that says for every call
// what a backend must do and what the headless backend does:
//   clock()    platform/clock.h    wrapping millisecond clock, sleeps, blocking waits, time of day
//   input()    platform/input.h    the message queue, timers, key and pointer polls
//   window()   platform/window.h   the window picture, present, caption, full screen
//   dialogs()  platform/dialogs.h  message boxes, input dialogs, the menu bar
//   system()   platform/system.h   desktop, started programs, plug-in modules, settings store
//   glyphs()   platform/glyphs.h   Shift-JIS glyph rendering and the installed faces
//   audio()    platform/audio.h    the four sound streams, 50 channels, volumes, fades
//   video()    platform/video.h    video files decoded and scaled for the window
// Two backends implement it: `sdl` (a real window) and
// `headless` (a virtual clock driven by an events file). Engine code never includes an
// operating-system or SDL header; it talks to these interfaces only.
//
// A backend that does not implement a call yet throws NotImplemented from it rather than
// answer as if it had worked, so tests find the missing work.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/glyphs.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"

namespace tesmark::platform {

// Thrown by a call its backend does not implement; the message names the call.
class NotImplemented : public std::logic_error {
 public:
  explicit NotImplemented(const std::string& call)
      : std::logic_error(call + " is not implemented by this platform") {}
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual Clock& clock() = 0;
  virtual Input& input() = 0;
  virtual Window& window() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual System& system() = 0;
  // Both backends share the FreeType and fontconfig renderer (platform/fonts.h).
  virtual Glyphs& glyphs() { return sharedGlyphs(); }

  // The sound device: MIDI, the wave player, compressed music, CD tracks, 50 channels.
  virtual Audio& audio() = 0;
  // Video files; their sound goes to audio().
  virtual Video& video() = 0;
};

// Conversions at the edge of the engine, where Shift-JIS text meets the outside world.
std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);

}  // namespace tesmark::platform
