#pragma once
// Text from outside (a drop file, a caller's file name), shown within a
// streamed line: a control byte is written as a caret and its letter (ESC as
// ^[), so that the text can neither work the sysop's terminal nor hide in
// it. The text itself is left as it came.
#include <string>
#include <string_view>

namespace platform {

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

}  // namespace platform
