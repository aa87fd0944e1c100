// Dialogs: message boxes, input dialogs and the menu bar.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tesmark::platform {

enum class MessageBoxKind { Ok, YesNo, OkCancel };
enum class MessageBoxIcon { None, Stop, Question, Information };
enum class Answer { Ok, Cancel, Yes, No };

struct Message;

// One item of the menu bar; choosing it posts kMsgCommand with its id.
struct MenuItem {
  std::string labelUtf8;  // empty label: a separator
  int id = 0;
  bool checked = false;
  std::vector<MenuItem> children;
  bool popup = false;  // a submenu (possibly still empty): it has no command of its own

  bool isPopup() const { return popup || !children.empty(); }
};

// Sets the check mark of every command item `id` in `items` and its submenus (separators and
// submenus have none); false when there is no such item.
bool setMenuCheck(std::vector<MenuItem>& items, int id, bool checked);

// The text dialog: a prompt, an answer field with a default text and one answer button. The
// dialog checks each answer with `refusal` and stays open until one passes.
struct InputDialog {
  std::string captionUtf8;
  std::string promptUtf8;
  std::string defaultTextUtf8;
  // Whether Esc closes the dialog (the caller then takes its default); otherwise Esc does nothing.
  bool cancelAllowed = false;
  // Outer size of the dialog and size of the answer field in points (1/72 inch); 0: the
  // dialog's own sizes.
  int widthPt = 0, heightPt = 0, fieldWidthPt = 0, fieldHeightPt = 0;
  // The refusal text for an answer, empty when it passes. A refused answer is shown in a stop
  // box titled `captionUtf8` and the dialog stays open with the text as typed.
  std::function<std::string(const std::string& answerUtf8)> refusal;
};

// The volume dialog's three sliders as attenuations: 0 = full volume, 100 = silence.
struct VolumeLevels {
  int voice = 0;
  int effects = 0;
  int music = 0;
  bool operator==(const VolumeLevels&) const = default;
};

// A picture shown beside a list item, in the window picture's layout (PixelView); no pixels:
// none.
struct ItemPicture {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;
  bool empty() const { return bits.empty(); }
  PixelView view() const { return {bits.data(), width, height, stride}; }
};

// A dialog that offers a list to choose from, with an OK and a ｷｬﾝｾﾙ button.
struct ListDialog {
  std::string captionUtf8;
  std::string okLabelUtf8 = "OK";
  std::vector<std::string> itemsUtf8;
  int current = 0;        // the item chosen when it opens
  bool dropDown = true;   // a drop-down list; otherwise a list box
  // A list box's pictures, item by item (the save/load dialog's slot pictures); none: text only.
  std::vector<ItemPicture> pictures = {};
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows a modal message box and returns the button chosen (closing it declines). Headless:
  // prints "title\ntext" to standard error; an Ok box answers at once, the others take the next
  // `answer` of the events file whose time has come (default yes / ok).
  virtual Answer messageBox(const std::string& titleUtf8, const std::string& textUtf8,
                            MessageBoxKind kind, MessageBoxIcon icon) = 0;
  // Runs the text dialog until an answer passes its check, or until Esc where the dialog allows
  // it (nullopt). Headless: each try takes the next `answer` whose time has come (`ok`, or
  // none at the first try: the default text; `cancel`: Esc); after a refusal with no answer
  // due, the clock runs on to the next `answer` of the events file, as a player would take
  // time to type.
  virtual std::optional<std::string> inputText(const InputDialog& dialog) = 0;
  // The volume dialog, opened at `levels`; `changed` runs whenever a slider moves and once
  // more when the dialog closes. Headless: the next `answer` whose time has come, "V E M"
  // (three attenuations, each clamped to 0..100), sets them; any other answer keeps them.
  virtual void volumeDialog(VolumeLevels levels, const std::function<void(const VolumeLevels&)>& changed) = 0;
  // The list dialog; the index chosen with OK (`current` when the list is empty), nullopt when
  // cancelled. Headless: the next `answer`: `cancel`, an item's text or its index; anything
  // else (or none) keeps `current`.
  virtual std::optional<int> chooseFromList(const ListDialog& dialog) = 0;
  // While a modal box or dialog is open, the window keeps drawing and the messages that are
  // not input (timer ticks, paint) go to `handler`, the main window procedure; input goes to
  // the dialog. Headless: boxes answer without time passing except as inputText says.
  virtual void setModalHandler(std::function<void(const Message&)> handler) { modalHandler_ = std::move(handler); }
  // Replaces the window's menu bar with `items` (empty: no menu bar). Headless: keeps the tree;
  // `menu ID` events post the command whatever the tree.
  virtual void setMenuBar(const std::vector<MenuItem>& items) = 0;
  // Sets the check mark of the command item `id` (separators and submenus have none).
  // Headless: in the kept tree.
  virtual void checkMenuItem(int id, bool checked) = 0;

 protected:
  std::function<void(const Message&)> modalHandler_;
};

}  // namespace tesmark::platform
