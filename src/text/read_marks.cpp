#include "text/read_marks.h"

#include "engine/engine.h"

namespace tesmark {

void markRead(Engine& e, int position) {}

}  // namespace tesmark
