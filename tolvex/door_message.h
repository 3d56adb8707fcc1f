#pragma once
// A door message: a fixed text, bright white on black, centred on its own
// line, on the caller's screen and the console alike.
#include <string_view>

#include "session/session.h"

namespace tolvex {

void showDoorMessage(vantry::Door& door, std::string_view text);

}  // namespace tolvex
