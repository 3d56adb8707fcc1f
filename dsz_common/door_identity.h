#pragma once
// The door's name and version text, as the status line and the farewell show
// them and as --version tells them.

namespace tolvex {

inline constexpr const char* doorName = "Tolvex";
inline constexpr const char* doorVersion = " v1.0";  // the leading blank separates it from the name

}  // namespace tolvex
