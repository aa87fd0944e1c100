// The smallest SDL2 program that shows a picture: a 640 x 480 window filled with #336699 by the
// default renderer, then an idle event loop for the number of milliseconds given, then the end.
// The window benchmark measures the engine's window against it.
#include <SDL.h>

#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const Uint32 idleMs = argc > 1 ? static_cast<Uint32>(std::atoi(argv[1])) : 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                        SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480) : nullptr;
  if (!texture) return 1;
  std::vector<Uint32> pixels(640 * 480, 0x336699);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  const Uint32 end = SDL_GetTicks() + idleMs;
  for (Uint32 now; (now = SDL_GetTicks()) < end;) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(end - now)) && event.type == SDL_QUIT) break;
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
