#pragma once
// A number as the framework writes it into its messages and its log: the
// sign position (a blank or "-") and the digits, nothing after them.
#include <cstdint>
#include <string>

namespace vantry {

inline std::string signedNumber(int32_t value) {
    const int64_t wide = value;  // so that the lowest value still has a magnitude
    return std::string(wide < 0 ? "-" : " ").append(std::to_string(wide < 0 ? -wide : wide));
}

}  // namespace vantry
