// Commands of the right-click menu used in a game (the define block's settings are in
// interaction_settings.cpp).
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/readers.h"
#include "interaction/interaction_settings.h"

namespace tesmark {
namespace {

void rmodeCommand(Engine& e) { e.rightClick->enabled = readNumber(e) != 0; }

const CommandEntry kCommands[] = {
    {"rmode", rmodeCommand},
};

}  // namespace

std::span<const CommandEntry> rightClickCommands() { return kCommands; }

}  // namespace tesmark
