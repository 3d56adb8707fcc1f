#pragma once
// Code page 437, the PC's character set, against Unicode: every one of the
// 256 codes has a glyph (codes 0 to 31 and 127 included, as video memory
// showed them), and UTF-8 is how those glyphs reach a modern terminal.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph a code shows on the PC screen (code 0 shows as a blank).
char32_t cp437ToUnicode(uint8_t code);
// The code whose glyph is `glyph`; '?' when code page 437 has none.
uint8_t unicodeToCp437(char32_t glyph);
// A code point as UTF-8.
std::string utf8Encode(char32_t codePoint);
// The glyphs of CP437 text as UTF-8, control codes included.
std::string cp437ToUtf8(std::string_view cp437);
// A printable ASCII stand-in for a code whose byte a terminal would take as
// a control (codes 0 to 31 and 127); other codes come back unchanged.
uint8_t asciiStandIn(uint8_t code);
// The length of the UTF-8 sequence that starts with `lead`; 0 for a byte that
// cannot start one.
int utf8SequenceLength(uint8_t lead);
// Decodes one whole UTF-8 sequence; U+FFFD when it is malformed.
char32_t utf8Decode(std::string_view sequence);

}  // namespace platform
