#include <cstddef>

#include "display/colour_codes.h"
#include "display/colour_output.h"

namespace display {

namespace {

// "%*" or "*%" followed by a code character.
bool threeCharacterGroupAt(const std::string& text, std::size_t at) {
    return at + 3 <= text.size() && isColourModifier(text[at]) && isColourModifier(text[at + 1]) &&
           text[at] != text[at + 1] && isColourCode(text[at + 2]);
}

// "*" or "%" followed by a code character.
bool twoCharacterGroupAt(const std::string& text, std::size_t at) {
    return at + 2 <= text.size() && isColourModifier(text[at]) && isColourCode(text[at + 1]);
}

}  // namespace

void stripColourCodes(std::string& text, int16_t start) {
    // Positions are visited once each, up to the length the text had at the
    // start; a group that shifts into a visited position stays.
    const std::size_t length = text.size();
    const std::size_t first = start < 1 ? 1 : std::size_t(start);
    for (std::size_t position = first; position <= length; ++position) {
        const std::size_t at = position - 1;
        if (threeCharacterGroupAt(text, at)) text.erase(at, 3);
        if (twoCharacterGroupAt(text, at)) text.erase(at, 2);
    }
}

}  // namespace display
