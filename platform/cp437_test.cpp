#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437, EveryCodeHasItsOwnGlyphAndComesBack) {
    // Starts at 1 because code 0 shares the blank with code 32 and so comes back as 32.
    for (int code = 1; code < 256; ++code) {
        const char32_t glyph = cp437ToUnicode(uint8_t(code));
        EXPECT_EQ(int(unicodeToCp437(glyph)), code) << "code " << code;
    }
    EXPECT_EQ(cp437ToUnicode(0), U' ') << "NUL shows as a blank";
    EXPECT_EQ(unicodeToCp437(U' '), ' ');
}

TEST(Cp437, KnownGlyphs) {
    const struct {
        uint8_t code;
        char32_t glyph;
    } cases[] = {
        {1, U'\u263A'},   {3, U'\u2665'},   {7, U'\u2022'},   {13, U'\u266A'},  {24, U'\u2191'},
        {25, U'\u2193'},  {26, U'\u2192'},  {27, U'\u2190'},  {'A', U'A'},      {127, U'\u2302'},
        {128, U'\u00C7'}, {176, U'\u2591'}, {196, U'\u2500'}, {205, U'\u2550'}, {219, U'\u2588'},
        {225, U'\u00DF'}, {227, U'\u03C0'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.code), c.glyph) << int(c.code);
    EXPECT_EQ(unicodeToCp437(U'\u4E2D'), '?') << "no CP437 glyph";
}

TEST(Cp437, Utf8EncodingAndDecoding) {
    // The explicit length keeps the final NUL in the string; it must come out as a space.
    EXPECT_EQ(cp437ToUtf8(std::string("A\x18\xdb\x00", 4)), "A\u2191\u2588 ");
    // One point for each UTF-8 length, from one byte to four.
    const char32_t points[] = {U'A', U'\u00E9', U'\u2588', U'\U0001F600'};
    for (char32_t point : points) {
        const std::string encoded = utf8Encode(point);
        EXPECT_EQ(utf8SequenceLength(uint8_t(encoded[0])), int(encoded.size()));
        EXPECT_EQ(utf8Decode(encoded), point);
    }
    EXPECT_EQ(utf8Decode("\xc3"), U'\uFFFD') << "cut short";
    // 0x41 lacks the leading bits 10 of a continuation byte.
    EXPECT_EQ(utf8Decode("\xc3\x41"), U'\uFFFD') << "bad continuation";
    EXPECT_EQ(utf8SequenceLength(0x80), 0);
    // 0xC0 could only start a two-byte form of a point below 0x80, which one byte already holds.
    EXPECT_EQ(utf8SequenceLength(0xC0), 0) << "overlong lead";
}

TEST(Cp437, StandInsAreNeverControls) {
    for (int code = 0; code < 256; ++code) {
        const uint8_t shown = asciiStandIn(uint8_t(code));
        EXPECT_TRUE(shown >= 32 && shown != 127) << code;
        if (code >= 32 && code != 127) {
            EXPECT_EQ(shown, code);
        }
    }
    EXPECT_EQ(asciiStandIn(24), '^');
    EXPECT_EQ(asciiStandIn(27), '<');
}

}  // namespace
}  // namespace platform
