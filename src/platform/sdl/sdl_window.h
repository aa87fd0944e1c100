// The game window: a picture of the screen size shown through a streaming texture, scaled to
// fit with black bars in full screen. It keeps a copy of what it shows, for screenshots and for
// redrawing when the renderer loses its textures.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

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
  PixelView picture() const { return {picture_.data(), width_, height_, stride_}; }

 private:
  void createTexture();
  void upload(const Rect& area);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 640;
  int height_ = 480;
  int stride_ = 0;
  std::vector<uint8_t> picture_;  // the engine's layout: BGR, bottom-up, rows padded to 4
  bool fullScreen_ = false;
};

}  // namespace tesmark::platform::sdl
