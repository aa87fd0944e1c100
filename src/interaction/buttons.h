// Buttons: numbered screen rectangles highlighted under the pointer, the button wait that
// returns the clicked one (or a negative code for keys, the wheel, a timeout), and the wait
// over the links of the message window.
#pragma once

#include <cstdint>

namespace tesmark {

struct Engine;
struct Button;

// Result codes of the button wait besides the numbers of the buttons.
inline constexpr int32_t kButtonNone = 0;          // click on no button, skip, auto mode, reset
inline constexpr int32_t kButtonRightClick = -1;
inline constexpr int32_t kButtonWheelAway = -2;    // also a timeout without `usewheel`
inline constexpr int32_t kButtonWheelToward = -3;
inline constexpr int32_t kButtonLeftArea = -4;
inline constexpr int32_t kButtonTimeoutWheel = -5;  // a timeout with `usewheel`
inline constexpr int32_t kButtonEsc = -10;
inline constexpr int32_t kButtonSpace = -11;
inline constexpr int32_t kButtonPageUp = -12;

// Waits for a button. Text mode (`textbtnwait`) keeps the message window and its text and ends
// with auto mode, autoclick and skip mode; select mode (`selectbtnwait`) is the custom
// selection's wait.
int32_t buttonWait(Engine& e, bool textMode, bool selectMode);

// Waits for a click on a link of the message window: its id, 0 off every link, -1 for a right
// click.
int32_t linkWait(Engine& e);

// Adds a button at the end of the list; the list holds at most kMaxButtons.
void addButton(Engine& e, const Button& b);

// Posts a mouse move at the pointer's position, so the item under a resting pointer is
// highlighted at once; nothing with `mode_kanade`. The button, choice and menu waits begin so.
void reportPointerAtRest(Engine& e);

// The button list's part of the start state: no timeout.
void resetButtonsAtStart(Engine& e);

}  // namespace tesmark
