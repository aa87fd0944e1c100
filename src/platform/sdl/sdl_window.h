// The game window: a picture of the screen size shown through a streaming texture, scaled to
// fit with the aspect kept (black bars) when the window is resized or in full screen, below the
// menu bar of its interface (Dear ImGui). In full screen the bar shows over the picture while
// the pointer is in the top 20 pixels. It keeps a copy of what it shows, for screenshots and
// for redrawing when the renderer loses its textures.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_ui.h"
#include "platform/window_picture.h"

namespace tesmark::platform::sdl {

class Window {
 public:
  // Creates the window hidden with a 640 x 480 picture. Throws std::runtime_error when SDL
  // cannot create it. SDL video must be initialised.
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Gives the picture a new size (black); in window mode the client area follows.
  void setSize(int width, int height);
  void show();
  bool shown() const;
  // Copies `area` (clipped to both pictures) into the window picture, uploads that rectangle
  // and shows the frame.
  void present(const PixelView& screen, const Rect& area);
  // The whole screen moved by (dx, dy) on black, and a block stretched (WindowPicture).
  void presentShifted(const PixelView& screen, int dx, int dy);
  void presentStretched(const PixelView& source, const Rect& from, const Rect& to);
  void presentDrawn(const std::function<void(const PixelTarget&)>& draw);
  void setCaption(const std::string& utf8);
  // False when the window system refused the switch (the window then stays as it was).
  bool setFullScreen(bool on);
  bool fullScreen() const { return fullScreen_; }
  bool hasFocus() const;
  uint32_t id() const { return SDL_GetWindowID(window_); }
  SDL_Window* handle() const { return window_; }

  // Draws the current picture again (after an expose or a size change).
  void redraw();
  // Recreates the texture from the picture copy (after the render device was reset).
  void reloadTexture();

  // Maps a position in window coordinates to picture coordinates.
  void toPicture(int windowX, int windowY, int& x, int& y) const;
  // The inverse: a picture position to window coordinates (the pointer warp).
  void toWindow(int x, int y, int& windowX, int& windowY) const;

  // The menu bar and dialogs drawn over the picture.
  Ui& ui() { return *ui_; }
  void setMenuBar(const std::vector<MenuItem>& items);
  // Offers an input event (window coordinates) to the interface first; true when it took it.
  // Draws a frame when the interface changed.
  bool offerEvent(const SDL_Event& event);
  PixelView picture() const { return picture_.view(); }

 private:
  void createTexture();
  // Uploads the changed rectangle and shows the frame.
  void showChanged(const Rect& changed);
  void upload(const Rect& area);
  // Where the picture lands in the window: below the bar in window mode, aspect kept.
  SDL_Rect pictureRect() const;
  bool barShown() const;
  // The window size for the picture and the bar, in window mode.
  void fitWindow();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 640;
  int height_ = 480;
  WindowPicture picture_;
  bool fullScreen_ = false;
  std::unique_ptr<Ui> ui_;
  bool pointerAtTop_ = false;  // the pointer is in the top 20 pixels (full screen's bar rule)
  bool software_ = false;  // SDL's software renderer, which draws into the window surface
};

}  // namespace tesmark::platform::sdl
