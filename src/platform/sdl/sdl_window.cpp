#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tesmark::platform::sdl {
namespace {

// Where the window's client area sits on the desktop in window mode.
constexpr int kWindowX = 20;
constexpr int kWindowY = 50;

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// Whether an OpenGL renderer's driver rasterises on the processor (Mesa's llvmpipe, softpipe,
// swrast).
bool drawsWithSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  const std::string driver(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (driver.find(soft) != std::string::npos) return true;
  }
  return false;
}

// Whether OpenGL here can only be rasterised on the processor: the X11 driver without any
// render node of a graphics device. Then SDL's software renderer is made directly, without
// loading the OpenGL libraries only to throw them away. A renderer the user asks for by name
// is left to SDL.
bool onlySoftwareGl() {
  if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked && *asked) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
  }
  return true;
}

}  // namespace

Window::Window() {
  window_ = SDL_CreateWindow("", kWindowX, kWindowY, width_, height_, SDL_WINDOW_HIDDEN);
  if (!window_) fail("cannot create the window");
  if (onlySoftwareGl()) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ && drawsWithSoftwareGl(renderer_)) {
    // OpenGL emulated on the processor (as under Xvfb or without a GPU driver) costs about ten
    // times the processor time of SDL's own software renderer for the same frames.
    SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    SDL_DestroyWindow(window_);
    fail("cannot create a renderer for the window");
  }
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  try {
    setSize(640, 480);
  } catch (...) {
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    throw;
  }
}

Window::~Window() {
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void Window::setSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (texture_ && width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  picture_.resize(width, height);
  createTexture();
  // The logical size scales the picture in full screen (aspect kept, black bars) and maps
  // pointer events back to picture coordinates.
  SDL_RenderSetLogicalSize(renderer_, width_, height_);
  if (!fullScreen_) {
    SDL_SetWindowSize(window_, width_, height_);
    SDL_SetWindowPosition(window_, kWindowX, kWindowY);
  }
  redraw();
}

void Window::createTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width_, height_);
  if (!texture_) fail("cannot create the window texture");
  upload({0, 0, width_, height_});
}

void Window::reloadTexture() {
  texture_ = nullptr;  // the device reset destroyed it
  createTexture();
  redraw();
}

void Window::show() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  redraw();
}

bool Window::shown() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

bool Window::hasFocus() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void Window::present(const PixelView& screen, const Rect& area) { showChanged(picture_.copy(screen, area)); }

void Window::presentShifted(const PixelView& screen, int dx, int dy) { showChanged(picture_.shifted(screen, dx, dy)); }

void Window::presentStretched(const PixelView& source, const Rect& from, const Rect& to) {
  showChanged(picture_.stretched(source, from, to));
}

void Window::showChanged(const Rect& changed) {
  if (changed.empty()) return;
  upload(changed);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (software_ && w == width_ && h == height_) {
    // SDL's software renderer draws into the window's own surface: copy the rectangle there and
    // send only it to the display, instead of a present of the whole window.
    const SDL_Rect rect{changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top};
    SDL_RenderCopy(renderer_, texture_, &rect, &rect);
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    return;
  }
  redraw();
}

void Window::upload(const Rect& area) {
  const SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return;
  const PixelView view = picture();
  for (int y = 0; y < rect.h; ++y) {
    const uint8_t* src = view.row(area.top + y) + area.left * 3;
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < rect.w; ++x, src += 3) {
      dst[x] = src[0] | (uint32_t{src[1]} << 8) | (uint32_t{src[2]} << 16);
    }
  }
  SDL_UnlockTexture(texture_);
}

void Window::redraw() {
  // Black bars only where the picture does not fill the window (full screen, kept aspect).
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w != width_ || h != height_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void Window::setCaption(const std::string& utf8) { SDL_SetWindowTitle(window_, utf8.c_str()); }

bool Window::setFullScreen(bool on) {
  if (on == fullScreen_) return true;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  fullScreen_ = on;
  if (!on) {
    SDL_SetWindowSize(window_, width_, height_);
    SDL_SetWindowPosition(window_, kWindowX, kWindowY);
  }
  redraw();
  return true;
}

void Window::toPicture(int windowX, int windowY, int& x, int& y) const {
  float lx, ly;
  SDL_RenderWindowToLogical(renderer_, windowX, windowY, &lx, &ly);
  x = static_cast<int>(std::floor(lx));
  y = static_cast<int>(std::floor(ly));
}

void Window::toWindow(int x, int y, int& windowX, int& windowY) const {
  SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &windowX, &windowY);
}

}  // namespace tesmark::platform::sdl
