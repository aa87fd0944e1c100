#include "text/message_window.h"

#include "engine/engine.h"

namespace tesmark {

void displayText(Engine& e, std::string_view line) {
  if (e.textSink) e.textSink(line);
}

void applyDefaultFont(Engine& e) {}

}  // namespace tesmark
