#pragma once
// Text from outside (a drop file, a caller's file name, the protocol
// driver's words), shown within a streamed line: a control byte is written
// as a caret and its letter (ESC as ^[, DEL as ^?), so that the text can
// neither work the sysop's terminal nor hide in it, and never breaks a line.
// The text itself is left as it came.
#include <string>
#include <string_view>

namespace platform {

inline std::string withVisibleControls(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) {
            shown += '^';
            shown += code == 0x7F ? '?' : char(code + 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

// The same for text that leaves the door as UTF-8: the session log and the
// sysop's tools. Control bytes show as above; UTF-8 that prints is kept as
// it is; every other byte shows as its letter in code page 437, the DOS
// character set, so that a DOS name's 0x82 reads "é" and is never a C1
// control. UTF-8 for a C1 control (U+0080 to U+009F, such as the CSI that
// works a terminal as ESC [ does), for a line or paragraph separator or for
// a change of writing direction prints nothing honest: its bytes show as
// CP437 letters too. Nothing is dropped, so two names that differ still
// read differently (but for a caret written as such, which reads as the
// control it stands for).
std::string visibleText(std::string_view text);

// `text` shown so, between double quotes; a quote or backslash inside is
// written with a backslash before it, so that the quoted text ends only at
// its closing quote, whatever it holds.
std::string quotedVisibleText(std::string_view text);

}  // namespace platform
