/*
 * Turns 32-bit numbers into text, either by filling a mask from right to left or with a fixed sign
 * position and trailing blank.
 */
#include "display/number_form.h"

#include <algorithm>
#include <cstdlib>

namespace display {

namespace {
std::string digitsOf(int32_t value) {
    // Widened first, because the magnitude of -2147483648 does not fit in 32 bits.
    return std::to_string(std::llabs(int64_t(value)));
}
}  // namespace

std::string maskedNumber(int32_t value, std::string_view mask) {
    // The minus sign takes a digit position of its own.
    const std::string number = std::string(value < 0 ? "-" : "").append(digitsOf(value));
    const auto positions = std::size_t(std::count(mask.begin(), mask.end(), '#'));
    if (number.size() > positions) return "%" + number;

    std::string out(mask.size(), ' ');
    std::size_t left = number.size();  // characters of `number` not yet placed
    for (std::size_t at = mask.size(); at-- > 0;) {
        if (mask[at] == '#') {
            if (left > 0) out[at] = number[--left];
        } else if (mask[at] == ',') {
            // A comma needs a digit to its left, not just the sign: -123 through "#,###" gives "-
            // 123".
            if (left > 0 && number[left - 1] != '-') out[at] = ',';
        } else {
            out[at] = mask[at];
        }
    }
    return out;
}

std::string plainNumber(int32_t value) {
    return std::string(value < 0 ? "-" : " ").append(digitsOf(value)).append(" ");
}

}  // namespace display
