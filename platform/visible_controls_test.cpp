#include "platform/visible_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(WithVisibleControls, ShowsEveryC0ControlAndDelAsACaretAndItsLetter) {
    EXPECT_EQ(withVisibleControls("a\nb\rc\x1b[2J\x07\x7f"), "a^Jb^Mc^[[2J^G^?");
    EXPECT_EQ(withVisibleControls(std::string("\0\x1f", 2)), "^@^_");
    // The bytes above 127 are the console's CP437 letters.
    EXPECT_EQ(withVisibleControls("caf\x82"), "caf\x82");
}

// Every byte from outside shows as something a terminal prints, and no byte
// of the result is a control: a line cannot be broken or a terminal worked.
TEST(VisibleText, GivesPrintableUtf8ForAnyBytes) {
    const struct {
        std::string from;
        std::string shown;
    } cases[] = {
        {"714b010A.PKT", "714b010A.PKT"},
        {"100%.pkt", "100%.pkt"},
        {"a\nb", "a^Jb"},
        {"a\r\n+ 01 Jan 00:00:01 [1] sent: x", "a^M^J+ 01 Jan 00:00:01 [1] sent: x"},
        {"\x1b]2;OWNED\x07\x1b[2J", "^[]2;OWNED^G^[[2J"},
        {"del\x7f", "del^?"},
        // UTF-8 that prints stays as it is.
        {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x93\xA6", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x93\xA6"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        // A DOS name in CP437: each byte its letter.
        {"CAF\x82.PKT", "CAF\xC3\xA9.PKT"},
        {"\x9b" "2J", "\xC2\xA2" "2J"},  // 0x9B is CP437's cent sign, never a CSI
        {"\x81\x85\x8f", "\xC3\xBC\xC3\xA0\xC3\x85"},
        {"\xff", "\xC2\xA0"},
        // UTF-8 of a C1 control, separators and direction changes: the bytes
        // as CP437 letters.
        {"\xC2\x9B" "2J", "\xE2\x94\xAC\xC2\xA2" "2J"},
        {"\xC2\x85", "\xE2\x94\xAC\xC3\xA0"},
        {"a\xE2\x80\xA8" "b", "a\xCE\x93\xC3\x87\xC2\xBF" "b"},
        {"\xE2\x80\xAE" "gpj.exe", "\xCE\x93\xC3\x87\xC2\xAB" "gpj.exe"},
        // Malformed, overlong, surrogate and cut-off sequences.
        {"\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},
        {"\xE0\x80\xAF", "\xCE\xB1\xC3\x87\xC2\xBB"},
        {"\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87"},
        {"x\xE2\x82", "x\xCE\x93\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const std::string shown = visibleText(c.from);
        EXPECT_EQ(shown, c.shown);
        for (const char b : shown) EXPECT_FALSE(uint8_t(b) < 0x20 || uint8_t(b) == 0x7F);
        EXPECT_EQ(shown.find("\xC2\x80"), std::string::npos);
    }
}

TEST(VisibleText, EveryByteOnItsOwnComesOutPrintable) {
    for (int code = 0; code < 256; ++code) {
        const std::string shown = visibleText(std::string(1, char(code)));
        ASSERT_FALSE(shown.empty()) << code;
        for (const char b : shown) EXPECT_FALSE(uint8_t(b) < 0x20 || uint8_t(b) == 0x7F) << code;
        // A C1 control would be C2 80 to C2 9F.
        for (size_t i = 0; i + 1 < shown.size(); ++i) {
            EXPECT_FALSE(uint8_t(shown[i]) == 0xC2 && uint8_t(shown[i + 1]) < 0xA0) << code;
        }
    }
}

TEST(QuotedVisibleText, EndsOnlyAtItsClosingQuote) {
    EXPECT_EQ(quotedVisibleText("Marta Klein"), "\"Marta Klein\"");
    EXPECT_EQ(quotedVisibleText("a\", node 11, \\x"), "\"a\\\", node 11, \\\\x\"");
    EXPECT_EQ(quotedVisibleText("new\nline"), "\"new^Jline\"");
}

}  // namespace
}  // namespace platform
