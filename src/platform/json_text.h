// JSON string literals for the files the runner writes (state dumps, the audio log).
#pragma once

#include <string>
#include <string_view>

namespace tesmark::platform {

// Appends `utf8` as a JSON string literal, quotes included.
void appendJsonString(std::string& out, std::string_view utf8);

}  // namespace tesmark::platform
