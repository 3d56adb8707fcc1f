/*
 * Checks both number forms against written-out results, including values too wide for their mask
 * and the lowest 32-bit value.
 */
#include "display/number_form.h"

#include <gtest/gtest.h>

namespace display {
namespace {

// The sign uses up a position: -123 needs four, so "###" gives "%-123", while -5 still fits. 999
// through "##,###" leaves the comma blank.
TEST(NumberFormTest, MasksRightAlignWithSeparatorsOnlyBetweenDigits) {
    struct {
        int32_t value;
        const char* mask;
        const char* written;
    } const table[] = {
        {5, "###", "  5"},         {40, "###", " 40"},          {999, "###", "999"},
        {1200, "####", "1200"},    {1000, "####", "1000"},      {0, "###", "  0"},
        {1234, "#,###", "1,234"},  {12345, "##,###", "12,345"}, {999, "##,###", "   999"},
        {1000, "###", "%1000"},    {10600, "####", "%10600"},   {-5, "###", " -5"},
        {-123, "###", "%-123"},    {-12, "#,###", "  -12"},     {123456, "##,###", "%123456"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.value) + " " + row.mask);
        EXPECT_EQ(maskedNumber(row.value, row.mask), row.written);
    }
}

TEST(NumberFormTest, PlainFormHasASignPositionAndATrailingBlank) {
    EXPECT_EQ(plainNumber(5), " 5 ");
    EXPECT_EQ(plainNumber(0), " 0 ");
    EXPECT_EQ(plainNumber(-7), "-7 ");
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, even with a minus
    // in front.
    EXPECT_EQ(plainNumber(-2147483647 - 1), "-2147483648 ");
}

}  // namespace
}  // namespace display
