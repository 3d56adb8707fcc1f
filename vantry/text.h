#pragma once
// The small text rules the framework applies everywhere: upper case as DOS
// takes it (ASCII letters only), blanks trimmed from both ends, and control
// bytes of foreign text made visible.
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

// Text from a drop file, shown within a streamed line: a control byte is
// written as a caret and its letter (ESC as ^[), so that a name can neither
// work the sysop's terminal nor hide in it. The field itself is left as read.
inline std::string withVisibleControls(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            shown += '^';
            shown += char(c + 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace vantry
