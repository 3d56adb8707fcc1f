#pragma once
// File names in the session log, where a line reads
//   + 21 Dec 05:08:56 [4711] rcvd: /bbs/node1/IN/0A1B2C3D.PKT (12345, 3456 CPS, node 10)
// A name is written as the filter shows it (platform/visible_controls.h),
// and as it stands when it cannot be taken for the fields around it.
// Otherwise it goes between double quotes with a backslash before a quote
// or backslash inside: a name holding " (", ")", ", " or a quote, one that
// starts or ends with a blank, an empty one. So a reader takes an unquoted
// name up to the first " (" (or to the end), and a name a caller chose can
// never pass for the bytes, the rate or the node, whatever it holds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

std::string loggedName(std::string_view name);

// A name as one word of a report's line: quoted as above when it holds a
// blank or a quote, or is empty.
std::string wordName(std::string_view name);

// Reads a name as loggedName writes it from `at` in `event`, up to " ("
// or to `end` (a text that closes the name, ")" for a name last in the
// parentheses); `at` moves past it. Nothing for a quoted name that does
// not close.
std::optional<std::string> readLoggedName(std::string_view event, size_t& at, std::string_view end = " (");

}  // namespace tolvex
