// Settings of the button waits, the selections and the right-click menu that the define block
// gives; the waits and screens read them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmark {

// Button waits (`usewheel`, `useescspc`, `btnnowindowerase`): switches, never cleared.
struct ButtonSettings {
  bool usewheel = false;          // wheel results -2 / -3 (and -5 for a timeout)
  bool useescspc = false;         // Esc (-10) and Space (-11) results
  bool btnnowindowerase = false;  // the wait leaves the message window shown
};

// Choices (`selectcolor`, `selectvoice`); reset at each initialisation cycle.
struct SelectionSettings {
  uint32_t highlightColour = 0xFFFFFF;  // 0xRRGGBB
  uint32_t normalColour = 0xAAAAAA;
  std::array<std::string, 3> voices;  // selection start, hover change, decision (Shift-JIS)
};

enum class RightClickMode : int { WindowErase = 0, Menu = 1, Subroutine = 2, Lookback = -1, Off = -2 };

// The action codes of the right-click menu's items (`rmenu`) and of `systemcall`.
enum class SystemAction : int {
  Lookback = 0, WindowErase = 1, Load = 2, Save = 3, Reset = 4, Skip = 5,
  SaveDialog = 6, LoadDialog = 7, Lookback2 = 8, ResetDialog = 9,
};

// The action a word of `rmenu` or of `systemcall` names; nullopt when that command has no such word.
enum class ActionWords { Rmenu, Systemcall };
std::optional<SystemAction> systemActionOfWord(std::string_view word, ActionWords of);

struct RightClickItem {
  std::string text;  // Shift-JIS
  SystemAction action = SystemAction::Lookback;
};

inline constexpr size_t kMaxRightClickItems = 256;

// The right-click menu (`rmenu`, `rgosub`, `rlookback`, `roff`, `menusetwindow`,
// `menuselectcolor`, `menuselectvoice`, `mode_saya`). The mode, font size, pitches, tint,
// colours and the first five voices return to these values at each initialisation cycle.
struct RightClickSettings {
  RightClickMode mode = RightClickMode::WindowErase;
  std::vector<RightClickItem> items;
  std::string subroutineLabel;  // `rgosub`
  int fontWidth = 26, fontHeight = 26;
  int pitchX = 26, pitchY = 28;  // size + spacing
  int bold = 0, shadow = 0;      // not reset by a cycle
  uint32_t backdropTint = 0x999999;
  uint32_t highlightColour = 0xFFFFFF;
  uint32_t normalColour = 0xAAAAAA;
  uint32_t emptySlotColour = 0x555599;
  // Open, cancel, hover change, decision, refusal, yes, no (the last two not reset by a cycle).
  std::array<std::string, 7> voices;
  bool modeSaya = false;  // sprites 0..9, bars and numbers stay undrawn while the menu is open
  bool enabled = true;    // `rmode`: 0 makes a right click do nothing; on at each new game
};

}  // namespace tesmark
