#pragma once
// The large "ERROR!" of the framework's fatal screens, shown on the local
// console only.
#include <string_view>

#include "session/session.h"

namespace vantry {

inline constexpr int errorBannerAttribute = 207;  // blinking bright white on red

// Blanks the local text window in light grey on black.
void clearLocalScreen(Door& door);
// Clears the local screen, sounds the bell and draws "ERROR!" in letters of
// "#" over rows 8-15, columns 20-67.
void showErrorBanner(Door& door);
// The banner with one message under it at row 20, column 20, then the wait.
void showErrorScreen(Door& door, std::string_view message, int16_t waitSeconds);

}  // namespace vantry
