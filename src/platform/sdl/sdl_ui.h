// The window's own interface drawn with Dear ImGui over the game picture: the menu bar, message
// boxes and the dialogs. It never blocks: the platform feeds it events and draws a frame after
// each, and a dialog is a state that stays open across frames until it has its answer. A game
// controller works the dialogs too: the d-pad moves the focus, A presses, B cancels.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tesmark::platform::sdl {

class Ui {
 public:
  Ui(SDL_Window* window, SDL_Renderer* renderer);
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // ---- The menu bar ----
  void setMenuBar(std::vector<MenuItem> items);
  void checkMenuItem(int id, bool checked);
  bool hasMenuBar() const { return !menu_.empty(); }
  // The height the bar takes at the top of the window.
  int menuBarHeight() const;
  // The command chosen since the last call, if any.
  std::optional<int> takeCommand();

  // ---- Dialogs: one open at a time ----
  void openMessageBox(const std::string& titleUtf8, const std::string& textUtf8, MessageBoxKind kind,
                      MessageBoxIcon icon);
  void openInput(const InputDialog& dialog);
  void openVolume(VolumeLevels levels, std::function<void(const VolumeLevels&)> changed);
  void openList(const ListDialog& dialog);
  bool dialogOpen() const;
  // Closes the open dialog without an answer (the run is ending).
  void closeDialog();
  // The answer of the dialog that closed: the button of a box; the text of an input dialog
  // (nullopt: cancelled); the index of a list (nullopt: cancelled).
  Answer boxAnswer() const { return boxAnswer_; }
  std::optional<std::string> textAnswer() const { return textAnswer_; }
  std::optional<int> listAnswer() const { return listAnswer_; }

  // Offers `event` (window coordinates) to the interface; true when it takes it, so the game
  // does not see it. `barShown` says whether the bar is drawn at the moment.
  bool handleEvent(const SDL_Event& event, bool barShown);
  // Draws the bar (when `barShown`) and the open dialog into the renderer, before it presents.
  void draw(bool barShown);
  // Whether the last frame left a window hidden that the next frame shows.
  bool needsFrame() const { return needsFrame_; }
  // Whether a menu of the bar is open or the pointer is on the interface.
  bool active() const { return wantMouse_ || menuOpen_; }

 private:
  struct Dialog;
  class MenuFont;
  void needGlyphs(const std::vector<MenuItem>& items);
  void drawMenu(const std::vector<MenuItem>& items, bool top);
  void drawDialog();
  void finishInputAnswer();
  // Whether the controller's `button` was pressed for this frame.
  bool padPressed(SDL_GameControllerButton button) const;
  // Esc, or the controller's B, this frame: the dialog's cancel.
  bool cancelPressed() const;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  std::vector<MenuItem> menu_;
  std::optional<int> command_;
  std::unique_ptr<Dialog> dialog_;
  std::unique_ptr<MenuFont> font_;
  Answer boxAnswer_ = Answer::Ok;
  std::optional<std::string> textAnswer_;
  std::optional<int> listAnswer_;
  std::string preedit_;  // the input method's text being composed
  float mouseX_ = -1, mouseY_ = -1;  // the pointer in window coordinates, as the last event left it
  bool buttonsDown_[3] = {};          // SDL's left, middle and right buttons, as the events left them
  bool padDown_[SDL_CONTROLLER_BUTTON_MAX] = {};  // controller buttons, as the events left them
  uint32_t padPressedPending_ = 0;    // buttons pressed since the last frame, one bit each
  uint32_t padPressed_ = 0;           // ... before this frame
  bool wantMouse_ = false;
  bool menuOpen_ = false;
  bool needsFrame_ = false;
};

}  // namespace tesmark::platform::sdl
