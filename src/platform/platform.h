// The one door between the engine and the operating system.
//
// Everything the engine needs from the outside world is on this page: a window picture to
// present, a message queue fed by input, a wrapping millisecond clock with blocking waits, key
// polls, message boxes, menus and dialogs, glyph rendering, audio, and the handful of process
// and file services the scripts reach. Two backends implement it: `sdl` (a real window) and
// `headless` (a virtual clock driven by an events file). Engine code never includes an
// operating-system or SDL header; it talks to this interface only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark::platform {

// Message identifiers. The engine compares them as numbers (`lastMessage`, the `winexec`
// wait), so they keep the values the scripts' world knows.
enum MessageId : uint32_t {
  kMsgNull = 0x0000,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgSysKeyUp = 0x0105,
  kMsgCommand = 0x0111,
  kMsgTimer = 0x0113,
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMouseWheel = 0x020A,
  kMsgUser = 0x0400,
  kMsgExecRelease = 0x040A,  // SIGUSR1 from a started program: end the `winexec` wait
  kMsgExecQuit = 0x0414,     // SIGUSR2: end the engine
};

// One queued window message. `wParam`/`lParam` carry what the message needs: the character
// code for kMsgChar, the wheel delta (positive away from the player, 120 a notch) for
// kMsgMouseWheel, the command identifier for kMsgCommand, the timer number for kMsgTimer,
// the key for kMsgKeyDown/Up. `x`/`y` are screen-picture coordinates for pointer messages.
struct Message {
  uint32_t id = kMsgNull;
  int64_t wParam = 0;
  int64_t lParam = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Keys the engine polls. Character input arrives as kMsgChar messages instead.
enum class Key { Ctrl, Alt, Shift, Esc, Up, Down, Left, Right, PageUp, PageDown, Enter, Space,
                 LeftButton, RightButton };

// Virtual-key codes carried in wParam of kMsgKeyDown, kMsgKeyUp and kMsgSysKeyUp: the values of
// the system the scripts were written for, so the accelerator and the scripts' world agree.
enum VirtualKey : int {
  kVkLeftButton = 0x01,
  kVkRightButton = 0x02,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
};

// The virtual-key code of a polled key.
constexpr int64_t virtualKeyCode(Key key) {
  switch (key) {
    case Key::Ctrl: return kVkControl;
    case Key::Alt: return kVkMenu;
    case Key::Shift: return kVkShift;
    case Key::Esc: return kVkEscape;
    case Key::Up: return kVkUp;
    case Key::Down: return kVkDown;
    case Key::Left: return kVkLeft;
    case Key::Right: return kVkRight;
    case Key::PageUp: return kVkPrior;
    case Key::PageDown: return kVkNext;
    case Key::Enter: return kVkReturn;
    case Key::Space: return kVkSpace;
    case Key::LeftButton: return kVkLeftButton;
    case Key::RightButton: return kVkRightButton;
  }
  return 0;
}

// A read-only view of a 24-bit picture in the engine's layout: BGR, rows padded to 4 bytes,
// stored bottom-up (row 0 in memory is the bottom row of the picture).
struct PixelView {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per stored row
  const uint8_t* row(int y) const { return bits + static_cast<size_t>(height - 1 - y) * stride; }
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left || bottom <= top; }
};

// A mouse cursor: colour pictures with their hot spots, and the steps an animated cursor
// shows them in, repeating. No steps: the standard arrow.
struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint8_t> bgra;  // width * height pixels, top row first: blue, green, red, alpha
};
struct CursorImage {
  struct Step {
    size_t picture = 0;  // index into pictures
    uint32_t ms = 0;     // how long it shows
  };
  std::vector<CursorPicture> pictures;
  std::vector<Step> steps;
  bool empty() const { return steps.empty(); }
};

enum class MessageBoxKind { Ok, YesNo, OkCancel };
enum class MessageBoxIcon { None, Stop, Question, Information };
enum class Answer { Ok, Cancel, Yes, No };

// An 8-bit coverage bitmap of one character, 0 = background, 255 = fully covered.
struct Glyph {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, top row first
};

// Thrown by a backend to end the run from inside any call, with the process exit status
// (the headless clock reaching its limit gives 3). The shell catches it.
class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(int status) : std::runtime_error("run stopped"), exitStatus(status) {}
  int exitStatus;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- Clock and waiting ----
  // Milliseconds since an arbitrary origin, wrapping at 2^32. Headless: the virtual clock.
  virtual uint32_t ticks() = 0;
  // Sleeps for `ms`. Headless: moves the virtual clock by `ms`, queueing every event that
  // falls inside. A sleep of 0 only yields.
  virtual void sleep(uint32_t ms) = 0;
  // Blocks until a message is queued or the clock reaches `deadline` (when given), whichever
  // comes first. Returns at once when a message is already queued. Never busy-waits.
  // Headless: jumps the virtual clock to the next event or the deadline.
  virtual void waitMessage(std::optional<uint32_t> deadline) = 0;
  // Blocks up to `ms` of real time for a signal from a started program (the `winexec` wait),
  // without moving a virtual clock. The signal then shows up as a queued message.
  virtual void waitRealTime(uint32_t ms);

  // ---- Message queue ----
  // Takes the first queued message (removing it when `remove`). False when the queue is empty.
  virtual bool peekMessage(Message& out, bool remove) = 0;
  virtual void postMessage(const Message& m) = 0;
  // Removes every queued message whose id is in `ids` without delivering it.
  virtual void discardMessages(std::initializer_list<uint32_t> ids) = 0;
  // Removes the first queued message with id `id` into `out`; the others keep their order.
  // False when none is queued. The default empties the queue and posts the rest back.
  virtual bool takeMessage(uint32_t id, Message& out);
  // Starts (period > 0) or stops (period 0) the repeating timer `id`, which posts kMsgTimer.
  virtual void setTimer(int id, uint32_t periodMs) = 0;

  // ---- Input polls ----
  // True while `key` is held and the window has the focus; false otherwise.
  virtual bool keyHeld(Key key) = 0;
  // Pointer position in screen-picture coordinates (may lie outside the picture).
  virtual void pointerPosition(int& x, int& y) = 0;

  // ---- The window ----
  // Creates (hidden) or resizes the window so that its picture is width x height.
  virtual void setScreenSize(int width, int height) = 0;
  virtual void showWindow() = 0;
  // Copies `area` of `screen` into the window picture and shows it.
  virtual void present(const PixelView& screen, const Rect& area) = 0;
  // Shows the whole of `screen` moved by (dx, dy); the strips the move uncovers are black.
  virtual void presentShifted(const PixelView& screen, int dx, int dy) = 0;
  // Stretches the block `from` of `source` onto the block `to` of the window picture (nearest
  // pixel) and shows it; the rest of the window stays as it was.
  virtual void presentStretched(const PixelView& source, const Rect& from, const Rect& to) = 0;
  // What the window shows now, in the screen picture's layout (black before the first present).
  // Valid until the next call that changes the window.
  virtual PixelView windowPicture() const = 0;
  // The pointer's picture over the window from now on; an empty image is the standard arrow.
  // An animated cursor steps through its pictures by itself.
  virtual void setCursor(const CursorImage& cursor) = 0;
  virtual void setCaption(const std::string& utf8) = 0;
  virtual void setFullScreen(bool on) = 0;
  // Writes what the window shows now as a 24-bit BMP file (black before the first present).
  virtual bool saveWindowPicture(const std::string& path) = 0;
  virtual bool fullScreen() const = 0;

  // ---- Message boxes, menus and dialogs ----
  // Shows a message box; headless prints informing boxes to standard error and takes the
  // answer from the events file (default yes / ok).
  virtual Answer messageBox(const std::string& titleUtf8, const std::string& textUtf8,
                            MessageBoxKind kind, MessageBoxIcon icon) = 0;
  // Asks for a line of text (input dialogs). Headless: the next `answer TEXT` event, or
  // `defaultText`. Returns nullopt when cancelled.
  virtual std::optional<std::string> inputText(const std::string& promptUtf8,
                                               const std::string& defaultTextUtf8) {
    return defaultTextUtf8;
  }

  // The menu bar: a tree of items; choosing one posts kMsgCommand with its id.
  struct MenuItem {
    std::string labelUtf8;  // empty label: a separator
    int id = 0;
    bool checked = false;
    std::vector<MenuItem> children;
  };
  virtual void setMenuBar(const std::vector<MenuItem>& items) { (void)items; }
  virtual void checkMenuItem(int id, bool checked) { (void)id; (void)checked; }

  // ---- Audio and video ----
  // Volumes are attenuations: 0 = full volume, 100 = silence. Failures are silent (false).
  // Music: MIDI or compressed music, one stream at a time.
  virtual bool musicPlay(const std::string& path, bool loop) { (void)path; (void)loop; return false; }
  virtual void musicStop() {}
  virtual bool musicPlaying() { return false; }
  virtual void setMusicVolume(int attenuation) { (void)attenuation; }
  // The wave player (voices and `wave`).
  virtual bool wavePlay(const std::string& path, bool loop) { (void)path; (void)loop; return false; }
  virtual void waveStop() {}
  virtual bool wavePlaying() { return false; }
  // 50 mixed sound channels; each signals its end (channelPlaying turns false).
  static constexpr int kChannels = 50;
  virtual bool channelPlay(int channel, const std::string& path, bool loop) {
    (void)channel; (void)path; (void)loop; return false;
  }
  virtual void channelStop(int channel) { (void)channel; }
  virtual bool channelPlaying(int channel) { (void)channel; return false; }
  virtual void setChannelVolume(int channel, int attenuation) { (void)channel; (void)attenuation; }
  // CD audio tracks.
  virtual bool cdPlay(int track) { (void)track; return false; }
  virtual void cdStop() {}
  // Plays a video over the window until it ends (or a click when `clickStops`).
  virtual bool playVideo(const std::string& path, bool clickStops) { (void)path; (void)clickStops; return false; }

  // ---- Fonts ----
  // Both default to the shared FreeType and fontconfig renderer (platform/fonts.h).
  // Renders one character (Shift-JIS bytes: one double-byte character, or two single-byte ones
  // side by side) of `face` (Shift-JIS face name) white on black, as text output at (0, 0)
  // leaves it, with a font whose cell is `height` pixels tall and whose full-width characters
  // are `width` pixels wide. Empty glyph when no face can draw it.
  virtual Glyph renderGlyph(std::string_view faceSjis, int width, int height, bool bold,
                            std::string_view charSjis);
  // The installed fixed-pitch Japanese faces, as Shift-JIS names.
  virtual std::vector<std::string> fixedPitchFaces();

  // ---- Files and processes ----
  // Opens `target` (a file, folder or address) with the desktop's default handler.
  virtual bool openWithDesktop(const std::string& target) = 0;
  // Starts a command line without waiting. Returns false when it could not start.
  virtual bool startProcess(const std::string& commandLine, bool maximised) = 0;
  // Whether a started program may still send the release signals (it is running).
  virtual bool childRunning() = 0;
  // Loads a shared library; nullptr on failure. `symbol` finds an export with C linkage.
  virtual void* loadModule(const std::string& path) = 0;
  virtual void* moduleSymbol(void* module, const char* name) = 0;
  virtual void unloadModule(void* module) = 0;
};

// Conversions at the edge of the engine, where Shift-JIS text meets the outside world.
std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);

}  // namespace tesmark::platform
