// The menu bar: the standard bar or the define block's own, its check marks, and the menu
// commands the window procedure carries out.
#pragma once

namespace tesmark {

struct Engine;

// Menu command identifiers (kMsgCommand's wParam). Font items use 0..998.
inline constexpr int kCommandExit = 40001;
inline constexpr int kCommandFullScreen = 40002;
inline constexpr int kCommandWindow = 40003;
inline constexpr int kCommandDefaultFont = 40004;
inline constexpr int kCommandVersion = 40005;
inline constexpr int kCommandSkip = 40006;
inline constexpr int kCommandOnePage = 40007;
inline constexpr int kCommandClickDefault = 40008;
inline constexpr int kCommandTextSlow = 40014;
inline constexpr int kCommandTextNormal = 40015;
inline constexpr int kCommandTextFast = 40016;
inline constexpr int kCommandWaveOn = 40017;
inline constexpr int kCommandWaveOff = 40018;
inline constexpr int kCommandAutoMode = 40019;
inline constexpr int kCommandCdDrive = 40020;
inline constexpr int kCommandCdOn = 40021;
inline constexpr int kCommandCdOff = 40022;
inline constexpr int kCommandVolume = 40024;
inline constexpr int kCommandReadSkipOn = 40025;
inline constexpr int kCommandReadSkipOff = 40026;
inline constexpr int kCommandReset = 40028;
inline constexpr int kCommandToggleFullScreen = 40029;  // also the Alt+Enter accelerator
inline constexpr int kMaxFontItems = 999;

// When `game` ends the define block: builds the standard bar (without the auto mode and volume
// items unless `automode` allowed them) or replays the define block's edits onto an empty bar,
// sets every check mark from the current settings and hands the bar to the window.
void installMenuBar(Engine& e);

// Carries out the menu command `id`; an identifier that is neither a command nor a font item
// is ignored.
void runMenuCommand(Engine& e, int id);

// The display modes: check marks follow the mode the window is really in.
void enterFullScreen(Engine& e);
void leaveFullScreen(Engine& e);

}  // namespace tesmark
