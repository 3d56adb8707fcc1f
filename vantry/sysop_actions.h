#pragma once
// The longer sysop actions, run from inside a call of the input engine: the
// DOS shell and the chat. Each saves the screen and what was typed, and puts
// both back afterwards so that the interrupted wait goes on as before.
#include "session/session.h"

namespace vantry {

void runDosShell(Door& door);
// Only one chat runs at a time; the caller's minutes stand still during it.
void runChat(Door& door);

// Adds to timeDeducted; a total beyond 16 bits is an overflow (6).
void deductMinutes(Door& door, int minutes);

}  // namespace vantry
