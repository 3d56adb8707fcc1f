// A number in a drop file is whatever number the text starts with, rounded
// into the field: "COM1:" after its first three characters gives 1,
// "2400 BPS" gives 2400, "2.5" gives 2. The value is worked out exactly from
// the decimal digits, so no text, however long, loses precision or turns
// into infinity on the way.
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

#include "dropfiles/common.h"
#include "session/trap.h"

namespace dropfiles {
namespace {

// Beyond ten integer digits no value fits a 32-bit field; larger exponents
// only need to be known as "too large".
constexpr int maxIntegerDigits = 10;
constexpr long exponentCap = 1'000'000;

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

struct LeadingNumber {
    bool found = false;     // the text starts with a number at all
    bool tooLarge = false;  // more integer digits than any field holds
    int64_t value = 0;      // rounded half to even
};

// The number at the start of `text`.
LeadingNumber leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // All digits of the mantissa, and how many of them stand before the point.
    std::string digits;
    long pointAt = 0;
    while (i < text.size() && isDigit(text[i])) {
        digits += text[i++];
        ++pointAt;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) digits += text[i++];
    }
    if (digits.empty()) return {};

    // An exponent counts only when digits follow the E and its sign.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
        if (j < text.size() && isDigit(text[j])) {
            long exponent = 0;
            while (j < text.size() && isDigit(text[j])) {
                if (exponent < exponentCap) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            pointAt += negativeExponent ? -exponent : exponent;
        }
    }

    const size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos) return {true, 0};
    digits.erase(0, firstSignificant);
    pointAt -= long(firstSignificant);
    if (pointAt > maxIntegerDigits) return {true, true, 0};
    // Below 0.1 the value rounds to 0.
    if (pointAt < 0) return {true, 0};

    const size_t integerDigits = size_t(pointAt);
    int64_t value = 0;
    for (size_t k = 0; k < integerDigits; ++k) value = value * 10 + (k < digits.size() ? digits[k] - '0' : 0);

    if (integerDigits < digits.size()) {
        const char firstDropped = digits[integerDigits];
        const bool moreAfterHalf = digits.find_first_not_of('0', integerDigits + 1) != std::string::npos;
        const bool roundUp = firstDropped > '5' || (firstDropped == '5' && (moreAfterHalf || value % 2 == 1));
        if (roundUp) ++value;
    }
    return {true, false, negative ? -value : value};
}

template <typename Field>
bool fits(const LeadingNumber& number) {
    return !number.tooLarge && number.value >= std::numeric_limits<Field>::min() &&
           number.value <= std::numeric_limits<Field>::max();
}

template <typename Field>
Field fitted(const LeadingNumber& number) {
    if (!fits<Field>(number)) fail(error::overflow);
    return Field(number.value);
}

}  // namespace

int16_t numberToInt16(const std::string& text) { return fitted<int16_t>(leadingNumber(text)); }

int32_t numberToInt32(const std::string& text) { return fitted<int32_t>(leadingNumber(text)); }

bool fitsInt32(const std::string& text) { return fits<int32_t>(leadingNumber(text)); }

bool startsWithNumber(const std::string& text) {
    const LeadingNumber number = leadingNumber(text);
    if (number.tooLarge) fail(error::overflow);
    return number.found;
}

}  // namespace dropfiles
