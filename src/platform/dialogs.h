// Dialogs: message boxes, input dialogs and the menu bar.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tesmark::platform {

enum class MessageBoxKind { Ok, YesNo, OkCancel };
enum class MessageBoxIcon { None, Stop, Question, Information };
enum class Answer { Ok, Cancel, Yes, No };

// One item of the menu bar; choosing it posts kMsgCommand with its id.
struct MenuItem {
  std::string labelUtf8;  // empty label: a separator
  int id = 0;
  bool checked = false;
  std::vector<MenuItem> children;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows a modal message box and returns the button chosen (closing it declines). Headless:
  // prints "title\ntext" to standard error; an Ok box answers at once, the others take the next
  // `answer` of the events file whose time has come (default yes / ok).
  virtual Answer messageBox(const std::string& titleUtf8, const std::string& textUtf8,
                            MessageBoxKind kind, MessageBoxIcon icon) = 0;
  // Asks for a line of text in a modal input dialog; nullopt when cancelled. Headless: the
  // next `answer TEXT` whose time has come (`ok` or none: `defaultTextUtf8`, `cancel`: nullopt).
  virtual std::optional<std::string> inputText(const std::string& promptUtf8,
                                               const std::string& defaultTextUtf8) = 0;
  // Replaces the window's menu bar with `items` (empty: no menu bar). Headless: keeps the tree;
  // `menu ID` events post the command whatever the tree.
  virtual void setMenuBar(const std::vector<MenuItem>& items) = 0;
  // Sets the check mark of the command item `id` (separators and submenus have none).
  // Headless: in the kept tree.
  virtual void checkMenuItem(int id, bool checked) = 0;
};

}  // namespace tesmark::platform
