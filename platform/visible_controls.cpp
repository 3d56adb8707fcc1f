#include "platform/visible_controls.h"

#include <cstdint>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

// Code points that a terminal or a text tool would act on rather than show.
bool actsRatherThanShows(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The length of the printable UTF-8 sequence at the start of `rest`; 0
// when it starts with none (malformed, overlong, a surrogate, a control).
size_t printableSequence(std::string_view rest) {
    const int length = utf8SequenceLength(uint8_t(rest[0]));
    if (length < 2 || size_t(length) > rest.size()) return 0;
    const std::string_view sequence = rest.substr(0, size_t(length));
    const char32_t c = utf8Decode(sequence);
    if (c == U'\uFFFD' && sequence != "\xEF\xBF\xBD") return 0;
    if (c < smallestOfLength[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return actsRatherThanShows(c) ? 0 : size_t(length);
}

}  // namespace

std::string visibleText(std::string_view text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        const auto lead = uint8_t(text[at]);
        if (lead < 0x80) {
            shown += withVisibleControls(text.substr(at, 1));
            ++at;
        } else if (const size_t length = printableSequence(text.substr(at)); length > 0) {
            shown += text.substr(at, length);
            at += length;
        } else {
            shown += utf8Encode(cp437ToUnicode(lead));
            ++at;
        }
    }
    return shown;
}

std::string quotedVisibleText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : visibleText(text)) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace platform
