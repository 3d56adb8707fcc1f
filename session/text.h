#pragma once
// The small text rules the framework applies everywhere: upper case as DOS
// takes it (ASCII letters only), blanks trimmed from both ends, counts with
// their nouns, and control bytes of foreign text made visible.
#include <cctype>
#include <string>
#include <string_view>

#include "platform/visible_controls.h"

namespace vantry {

inline std::string upperCased(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// "1 file", "0 files", "3 files": a count and its noun, singular for one.
inline std::string countOf(long long count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// Text from a drop file, shown within a streamed line, its control bytes
// made visible: the platform's rule, which the protocol driver shares.
using platform::withVisibleControls;

}  // namespace vantry
