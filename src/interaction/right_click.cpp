#include "interaction/right_click.h"

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/readers.h"

namespace tesmark {
namespace {

void rmodeCommand(Engine& e) { e.rightClick.enabled = readNumber(e) != 0; }

constexpr CommandSpec kCommands[] = {
    {"rmode", rmodeCommand},
};

}  // namespace

std::span<const CommandSpec> rightClickCommands() { return kCommands; }

}  // namespace tesmark
