#include <array>
#include <string_view>

#include "display/colour_output.h"

namespace display {

using vantry::Session;

namespace {

constexpr char escape = '\x1b';

// ANSI numbers its colours red-green-blue, the PC blue-green-red: the
// foreground part carries the intensity too.
constexpr std::array<std::string_view, 16> foregroundParts = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
constexpr std::array<std::string_view, 8> backgroundParts = {
    "40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m",
};

}  // namespace

std::string colourSequence(const Session& session, int16_t foreground, int16_t background) {
    // A drop file that asked for no colour still gets well-formed sequences,
    // all of one colour, so every sequence stays 10 bytes long.
    if (session.ansiRequested == 0) {
        foreground = 15;
        background = 0;
    }
    const bool knownForeground = foreground >= 0 && foreground <= 15;
    const bool knownBackground = background >= 0 && background <= 7;
    std::string sequence(1, escape);
    sequence += foregroundParts[knownForeground ? foreground : 15];
    sequence += backgroundParts[knownBackground ? background : 0];
    return sequence;
}

}  // namespace display
