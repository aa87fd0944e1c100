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
// In full screen the menu bar shows while the pointer is this close to the top.
constexpr int kFullScreenBarZone = 20;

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
  window_ = SDL_CreateWindow("", kWindowX, kWindowY, width_, height_, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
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
    ui_ = std::make_unique<Ui>(window_, renderer_);
    setSize(640, 480);
  } catch (...) {
    ui_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    throw;
  }
}

Window::~Window() {
  ui_.reset();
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
  if (!fullScreen_) fitWindow();
  redraw();
}

void Window::fitWindow() {
  SDL_SetWindowSize(window_, width_, height_ + ui_->menuBarHeight());
  SDL_SetWindowPosition(window_, kWindowX, kWindowY);
}

void Window::setMenuBar(const std::vector<MenuItem>& items) {
  const int before = ui_->menuBarHeight();
  ui_->setMenuBar(items);
  if (!fullScreen_ && ui_->menuBarHeight() != before) fitWindow();
  redraw();
}

bool Window::barShown() const {
  return ui_->hasMenuBar() && (!fullScreen_ || pointerAtTop_ || ui_->active());
}

SDL_Rect Window::pictureRect() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const int top = fullScreen_ ? 0 : ui_->menuBarHeight();
  h = std::max(h - top, 1);
  w = std::max(w, 1);
  // The largest size of the picture's aspect that fits, centred.
  int dw = w, dh = static_cast<int>(static_cast<int64_t>(w) * height_ / width_);
  if (dh > h) {
    dh = h;
    dw = static_cast<int>(static_cast<int64_t>(h) * width_ / height_);
  }
  return SDL_Rect{(w - dw) / 2, top + (h - dh) / 2, dw, dh};
}

bool Window::offerEvent(const SDL_Event& event) {
  const bool shownBefore = barShown();
  if (event.type == SDL_MOUSEMOTION) pointerAtTop_ = event.motion.y < kFullScreenBarZone;
  // Releasing Alt shows the bar in full screen too, until the pointer moves below it.
  if (event.type == SDL_KEYUP && (event.key.keysym.sym == SDLK_LALT || event.key.keysym.sym == SDLK_RALT)) {
    pointerAtTop_ = true;
  }
  const bool taken = ui_->handleEvent(event, shownBefore);
  if (taken || barShown() != shownBefore || ui_->active()) redraw();
  return taken;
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

void Window::presentDrawn(const std::function<void(const PixelTarget&)>& draw) {
  draw(picture_.target());
  showChanged({0, 0, picture_.width(), picture_.height()});
}

void Window::showChanged(const Rect& changed) {
  if (changed.empty()) return;
  upload(changed);
  const SDL_Rect dst = pictureRect();
  // Nothing of the interface over the picture: a dialog, an open menu, the full-screen bar.
  const bool overlaid = ui_->dialogOpen() || ui_->active() || (fullScreen_ && barShown());
  if (software_ && dst.w == width_ && dst.h == height_ && !overlaid) {
    // SDL's software renderer draws into the window's own surface: copy the rectangle there and
    // send only it to the display, instead of a present of the whole window.
    const int w = changed.right - changed.left, h = changed.bottom - changed.top;
    const SDL_Rect from{changed.left, changed.top, w, h};
    const SDL_Rect to{dst.x + changed.left, dst.y + changed.top, w, h};
    SDL_RenderCopy(renderer_, texture_, &from, &to);
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, &to, 1);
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
  // Whether the bar shows depends on where the interface had the pointer in its last frame, and
  // a window of the interface may need a second frame to show: such a frame is drawn again.
  for (int pass = 0; pass < 3; ++pass) {
    const bool shown = barShown();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect dst = pictureRect();
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    ui_->draw(shown);
    if (barShown() == shown && !ui_->needsFrame()) break;
  }
  SDL_RenderPresent(renderer_);
}

void Window::setCaption(const std::string& utf8) { SDL_SetWindowTitle(window_, utf8.c_str()); }

bool Window::setFullScreen(bool on) {
  if (on == fullScreen_) return true;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  fullScreen_ = on;
  if (!on) fitWindow();
  redraw();
  return true;
}

void Window::toPicture(int windowX, int windowY, int& x, int& y) const {
  // Window coordinates are the renderer's output coordinates scaled by the display's density.
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const double ox = static_cast<double>(windowX) * ow / std::max(ww, 1);
  const double oy = static_cast<double>(windowY) * oh / std::max(wh, 1);
  const SDL_Rect r = pictureRect();
  x = static_cast<int>(std::floor((ox - r.x) * width_ / r.w));
  y = static_cast<int>(std::floor((oy - r.y) * height_ / r.h));
}

void Window::toWindow(int x, int y, int& windowX, int& windowY) const {
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const SDL_Rect r = pictureRect();
  // The first window pixel that picture pixel (x, y) covers.
  const double ox = r.x + static_cast<double>(x) * r.w / width_;
  const double oy = r.y + static_cast<double>(y) * r.h / height_;
  windowX = static_cast<int>(std::floor(ox * ww / std::max(ow, 1)));
  windowY = static_cast<int>(std::floor(oy * wh / std::max(oh, 1)));
}

}  // namespace tesmark::platform::sdl
