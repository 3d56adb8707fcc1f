#include "display/colour_codes.h"

#include <array>

namespace display {

int16_t colourOfCode(char c) {
    // In the order of colourCodeCharacters.
    constexpr std::array<int16_t, 7> colours = {11, 12, 13, 14, 15, 9, 10};
    const auto at = colourCodeCharacters.find(c);
    return at == std::string_view::npos ? int16_t(-1) : colours[at];
}

}  // namespace display
