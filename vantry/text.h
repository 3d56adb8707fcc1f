#pragma once
// The small text rules the framework applies everywhere: upper case as DOS
// takes it (ASCII letters only) and blanks trimmed from both ends.
#include <cctype>
#include <string>
#include <string_view>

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

}  // namespace vantry
