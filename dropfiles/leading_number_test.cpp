/*
 * Pins down the number rule of the drop files through the public conversions: what counts as a
 * leading number, how it is rounded, and where the 16-bit and 32-bit fields end. Accepted values
 * are compared directly, while overflows go through overflowCode, which turns the thrown failure
 * into its code.
 */
#include <gtest/gtest.h>

#include <string>

#include "dropfiles/common.h"
#include "platform/failure.h"

namespace dropfiles {
namespace {

struct NumberCase {
    const char* text;
    int16_t expected;
};

// Rounding works on the digits before the sign is applied, so -2.5 gives -2 just as 2.5 gives 2.
// "25e-1" is 2.5 once the point has moved.
TEST(LeadingNumber, ReadsTheNumberAtTheStartAndRoundsHalfToEven) {
    const NumberCase cases[] = {
        {"1:", 1},          {"2400 BPS", 2400}, {"   42", 42},      {"\t9", 9},
        {"+7", 7},          {"-12", -12},       {"1 2", 1},         {"12abc", 12},
        {"2.5", 2},         {"3.5", 4},         {"-1.5", -2},       {"-2.5", -2},
        {"0.5", 0},         {"0.51", 1},        {"2.4999", 2},      {"5.", 5},
        {".5", 0},          {".75", 1},         {"1e3", 1000},      {"1.5E2", 150},
        {"25e-1", 2},       {"35E-1", 4},       {"12E", 12},        {"12e+x", 12},
        {"1e-400", 0},      {"0000000000000000000012", 12},         {"abc", 0},
        {"", 0},            {"-", 0},           {".", 0},           {"- 5", 0},
        {"32767", 32767},   {"-32768", -32768}, {"32767.4", 32767}, {"-32768.5", -32768},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(numberToInt16(c.text), c.expected);
    }
}

// Gives 0 when the conversion succeeds, so a missing overflow shows as 0 against 6.
int16_t overflowCode(int32_t (*convert)(const std::string&), const std::string& text) {
    try {
        convert(text);
    } catch (const platform::Failure& failure) {
        return failure.code;
    }
    return 0;
}

// Widens the result, since a function returning int16_t does not match overflowCode's pointer
// type.
int32_t as16(const std::string& text) { return numberToInt16(text); }

// "32767.5" fails only through rounding: 32767 is odd, so the half goes up to 32768.
TEST(LeadingNumber, AValueOutsideTheFieldIsAnOverflow) {
    for (const char* text : {"32768", "32767.5", "-32769", "1e5", "99999999999999999999", "1e400"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(overflowCode(as16, text), 6);
    }
    for (const char* text : {"2147483648", "-2147483649", "1e10", "2147483647.5"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(overflowCode(numberToInt32, text), 6);
    }
}

TEST(LeadingNumber, ThirtyTwoBitFieldsTakeWhatSixteenBitsCannot) {
    EXPECT_EQ(numberToInt32("40000"), 40000);
    EXPECT_EQ(numberToInt32("2147483647"), 2147483647);
    EXPECT_EQ(numberToInt32("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(numberToInt32("1.5e9 bytes"), 1500000000);
}

}  // namespace
}  // namespace dropfiles
