#pragma once
// Key bytes as a terminal sends them, turned into the keys a PC keyboard read
// gave: one character, or NUL followed by a PC scan code for the arrows,
// Home, End, the function keys and Alt with a letter or digit.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct KeyStep {
    enum class Kind {
        key,       // `key` is the key of the first `used` bytes
        ignored,   // the first `used` bytes are a sequence with no PC key
        needMore,  // the bytes so far start a sequence: wait for the rest
    };
    Kind kind;
    std::string key;
    size_t used = 0;
};

// Decodes the first key of `pending` (not empty). With `final` the bytes so
// far are all there will be, so an unfinished sequence is taken as it stands
// (a lone ESC is the Escape key). `utf8`: the terminal sends UTF-8, which is
// turned into CP437.
KeyStep decodeKey(std::string_view pending, bool utf8, bool final);

// The key text of a PC extended key.
inline std::string extendedKey(int scanCode) { return std::string{'\0', char(scanCode)}; }

}  // namespace platform
