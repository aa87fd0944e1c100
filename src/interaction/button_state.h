// The button list with its wait settings, and the choice lists of the selections. One of each
// lives in the Engine; none of it is saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesmark {

// The ways a button shows that the pointer is over it.
enum class ButtonKind {
  Image,     // a region of the `btndef` picture pasted over the rectangle
  Sprite,    // its sprite switches to cell 1
  Extended,  // its sprite switches to cell 1 and its show/hide string runs
  Text,      // a custom choice text redrawn in the highlight colour
};

struct Button {
  ButtonKind kind = ButtonKind::Image;
  int32_t number = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t sourceX = 0, sourceY = 0;  // image buttons: the region of the button picture
  int sprite = 0;                    // sprite and extended buttons
  int choice = 0;                    // text buttons: the custom choice shown
  std::string command;               // extended buttons: the show/hide string (Shift-JIS)

  // Inclusive edges, in 64 bits so that no script's numbers overflow them.
  int64_t right() const { return int64_t{left} + width - 1; }
  int64_t bottom() const { return int64_t{top} + height - 1; }
  bool contains(int x, int y) const { return left <= x && x <= right() && top <= y && y <= bottom(); }
};

inline constexpr size_t kMaxButtons = 256;
inline constexpr size_t kMaxChoices = 256;

// Everything `btndef` returns to its start.
struct ButtonWaitSettings {
  std::string defaultCommand;  // `exbtn_d`
  int32_t timeout = -1;        // `btntime`, `btntimer`; -1 none
  int32_t area = 0;            // `btnarea`: > 0 ends above y = area, < 0 below y = -area
  int32_t mask = -1;           // `maskbtn`: only numbers above it take part
  bool pressFires = false;     // `btndown`
  std::optional<std::pair<int, int>> escTarget;  // `escoutcursor`
  bool pixelPrecise = false;   // `transbtn`
  bool spaceClicks = false;    // `spclclk`
  bool pageUp = false;         // `getpageup`
};

struct ButtonState {
  std::vector<Button> list;  // in the order of definition
  ButtonWaitSettings settings;
  int32_t timer = 0;  // `getbtntimer`: how long the last button wait lasted
};

struct Choice {
  std::string text;   // Shift-JIS
  std::string label;  // without '*'; empty for `selnum`
};

struct ChoiceState {
  std::vector<Choice> custom;  // `csel`, for `cselbtn` and `cselgoto`
};

}  // namespace tesmark
