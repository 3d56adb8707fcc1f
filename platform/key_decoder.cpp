#include "platform/key_decoder.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr char escape = '\x1b';

struct NumberKey {
    int number;
    int scanCode;
};

// ESC [ n ~ (VT220, xterm, rxvt and the Linux console).
constexpr NumberKey tildeKeys[] = {
    {1, 71},  {2, 82},  {3, 83},  {4, 79},  {5, 73},  {6, 81},  {7, 71},  {8, 79},
    {11, 59}, {12, 60}, {13, 61}, {14, 62}, {15, 63}, {17, 64}, {18, 65}, {19, 66},
    {20, 67}, {21, 68}, {23, 133}, {24, 134},
};

struct LetterKey {
    char letter;
    int scanCode;
};

// The final letter of ESC [ x and ESC O x (normal and application modes,
// with or without modifier parameters).
constexpr LetterKey finalLetterKeys[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75}, {'H', 71}, {'F', 79},
    {'P', 59}, {'Q', 60}, {'R', 61}, {'S', 62}, {'Z', 15},
};

// ESC [ [ x: F1 to F5 on the Linux console.
constexpr LetterKey linuxConsoleKeys[] = {{'A', 59}, {'B', 60}, {'C', 61}, {'D', 62}, {'E', 63}};

// Alt with a letter or digit gives the scan code of that key.
constexpr LetterKey altKeys[] = {
    {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23}, {'o', 24},
    {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35}, {'j', 36}, {'k', 37},
    {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48}, {'n', 49}, {'m', 50},
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127},
    {'9', 128}, {'0', 129},
};

template <typename Table, typename Key>
std::optional<int> lookUp(const Table& table, Key wanted) {
    for (const auto& entry : table) {
        if constexpr (requires { entry.number; }) {
            if (entry.number == wanted) return entry.scanCode;
        } else {
            if (entry.letter == wanted) return entry.scanCode;
        }
    }
    return std::nullopt;
}

KeyStep keyOf(std::optional<int> scanCode, size_t used) {
    if (!scanCode) return {KeyStep::Kind::ignored, "", used};
    return {KeyStep::Kind::key, extendedKey(*scanCode), used};
}

bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// ESC [ ... : parameters and intermediates up to a final byte.
KeyStep decodeCsi(std::string_view bytes, bool final) {
    if (bytes.size() > 2 && bytes[2] == '[') {  // the Linux console's F1 to F5
        if (bytes.size() < 4) return {KeyStep::Kind::needMore, "", 0};
        return keyOf(lookUp(linuxConsoleKeys, bytes[3]), 4);
    }
    size_t end = 2;
    while (end < bytes.size() && !isFinalByte(bytes[end])) {
        if (uint8_t(bytes[end]) < 0x20 || uint8_t(bytes[end]) > 0x3F) return {KeyStep::Kind::ignored, "", end};
        ++end;
    }
    if (end == bytes.size()) {
        if (!final) return {KeyStep::Kind::needMore, "", 0};
        return {KeyStep::Kind::ignored, "", end};  // cut off: nothing to make of it
    }
    const char command = bytes[end];
    const size_t used = end + 1;
    if (command != '~') return keyOf(lookUp(finalLetterKeys, command), used);
    // The first parameter names the key; a second one (modifiers) is ignored.
    int number = 0;
    for (size_t i = 2; i < end && std::isdigit(uint8_t(bytes[i])); ++i) number = number * 10 + (bytes[i] - '0');
    return keyOf(lookUp(tildeKeys, number), used);
}

KeyStep decodeEscape(std::string_view bytes, bool final) {
    if (bytes.size() == 1) {
        if (!final) return {KeyStep::Kind::needMore, "", 0};
        return {KeyStep::Kind::key, "\x1b", 1};
    }
    const char next = bytes[1];
    if (next == '[') {
        if (bytes.size() == 2 && final) return {KeyStep::Kind::key, "\x1b", 1};
        return decodeCsi(bytes, final);
    }
    if (next == 'O') {
        if (bytes.size() == 2) {
            if (!final) return {KeyStep::Kind::needMore, "", 0};
            return keyOf(lookUp(altKeys, 'o'), 2);  // Alt+O after all
        }
        // ESC O with modifier digits before the letter, as some terminals send.
        size_t end = 2;
        while (end < bytes.size() && std::isdigit(uint8_t(bytes[end]))) ++end;
        if (end == bytes.size()) {
            if (!final) return {KeyStep::Kind::needMore, "", 0};
            return {KeyStep::Kind::ignored, "", end};
        }
        return keyOf(lookUp(finalLetterKeys, bytes[end]), end + 1);
    }
    if (const auto alt = lookUp(altKeys, char(std::tolower(uint8_t(next))))) return keyOf(alt, 2);
    return {KeyStep::Kind::key, "\x1b", 1};  // Escape, then whatever followed on its own
}

KeyStep decodeUtf8(std::string_view bytes, bool final) {
    const int length = utf8SequenceLength(uint8_t(bytes[0]));
    if (length == 0) return {KeyStep::Kind::ignored, "", 1};
    if (int(bytes.size()) < length) {
        if (!final) return {KeyStep::Kind::needMore, "", 0};
        return {KeyStep::Kind::ignored, "", bytes.size()};
    }
    const char32_t glyph = utf8Decode(bytes.substr(0, length));
    const uint8_t code = unicodeToCp437(glyph);
    if (code == '?' && glyph != U'?') return {KeyStep::Kind::ignored, "", size_t(length)};
    return {KeyStep::Kind::key, std::string(1, char(code)), size_t(length)};
}

}  // namespace

KeyStep decodeKey(std::string_view pending, bool utf8, bool final) {
    const uint8_t first = uint8_t(pending[0]);
    switch (first) {
        case escape: return decodeEscape(pending, final);
        case '\r':
        case '\n': return {KeyStep::Kind::key, "\r", 1};
        case 127:
        case '\b': return {KeyStep::Kind::key, "\b", 1};
        case 0: return {KeyStep::Kind::key, extendedKey(3), 1};  // Ctrl+@, as the PC reported it
        default: break;
    }
    if (first >= 0x80 && utf8) return decodeUtf8(pending, final);
    return {KeyStep::Kind::key, std::string(1, char(first)), 1};
}

}  // namespace platform
