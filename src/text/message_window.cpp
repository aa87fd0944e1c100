#include "text/message_window.h"

#include "engine/engine.h"
#include "graphics/surface.h"

namespace tesmark {

void displayText(Engine& e, std::string_view line) {
  if (e.textSink) e.textSink(line);
}

void applyDefaultFont(Engine& e) {}

bool windowInScene(const Engine& e) { return false; }

void applyTextLayer(Engine& e, const InclusiveRect& area) {}

void hideWindow(Engine& e) {}

}  // namespace tesmark
