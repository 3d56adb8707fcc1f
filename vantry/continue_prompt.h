#pragma once
#include "session/session.h"

namespace vantry {

// Waits for ENTER on either side behind a prompt that suits the terminal.
void pressEnterPrompt(Door& door);

}  // namespace vantry
