// Placeholder until the image loader lands: plain BMP files from the game folder.
#include "graphics/image_loader.h"

#include "engine/engine.h"
#include "engine/errors.h"
#include "resources/game_files.h"

namespace tesmark {

void load(Engine& e, Surface& surface, std::string_view tag) {
  surface.resetSurface();
  surface.name = std::string(tag);
  auto path = findGameFile(e.options.gameDir, tag);
  if (path) surface.loadBmpFile(path->string());
  if (surface.empty() && e.images.optionalPictureLoad) surface.createPicture(2, 2);
  if (surface.empty() && !e.switches.noLoadError) reportError(e, "エラー", "ロード失敗!");
}

void loadWithJpegFallback(Engine& e, Surface& surface, std::string_view tag) { load(e, surface, tag); }

}  // namespace tesmark
