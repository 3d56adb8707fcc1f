/*
 * Picks ZMODEM headers out of a byte stream with a state machine that keeps its place between
 * calls, so a header may be split across reads. Bytes go one at a time through padding, ZDLE and
 * frame kind to the hex or binary decoder, which share one buffer of decoded bytes. When that
 * buffer reaches the length for its kind, the CRC decides whether a header is reported, and
 * scanning starts over either way.
 */
#include "tolvex/dsz/zmodem_headers.h"

namespace dsz {

namespace {

constexpr unsigned char zpad = '*';
constexpr unsigned char zdle = 0x18;  // also CAN
constexpr int cansToCancel = 5;

// Flow control characters, which the line may slip into any header.
bool isFlowControl(unsigned char byte) { return (byte & 0x7f) == 0x11 || (byte & 0x7f) == 0x13; }

// The bytes a header carries after its frame kind: type, four bytes, CRC.
size_t headerLength(char kind) { return kind == 'C' ? 9 : 7; }

uint16_t crc16(std::string_view bytes) {
    uint16_t crc = 0;
    for (const char c : bytes) {
        crc ^= uint16_t(uint8_t(c)) << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

uint32_t crc32(std::string_view bytes) {
    uint32_t crc = 0xffffffff;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
    }
    return crc;
}

// A CRC run over the bytes it covers and then over itself leaves a fixed
// residue: zero for the 16-bit one (sent highest byte first), 0xdebb20e3 for
// the 32-bit one (sent lowest byte first, inverted).
bool crcHolds(char kind, std::string_view bytes) {
    return kind == 'C' ? crc32(bytes) == 0xdebb20e3 : crc16(bytes) == 0;
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<ZmodemHeader> HeaderScanner::take(std::string_view bytes) {
    std::vector<ZmodemHeader> found;
    for (const char c : bytes) takeByte(static_cast<unsigned char>(c), found);
    return found;
}

void HeaderScanner::takeByte(unsigned char byte, std::vector<ZmodemHeader>& found) {
    // Counted before the stage is looked at, so a cancel is seen even in the middle of a header.
    // The test for exactly five reports a longer run once: a sixth CAN makes the count 6.
    cans_ = byte == zdle ? cans_ + 1 : 0;
    if (cans_ == cansToCancel) {
        found.push_back({uint8_t(HeaderType::zcan), 0});
        stage_ = Stage::idle;
        return;
    }
    // A header's own XON must come escaped in a binary header (ZDLE Q gives 0x11), so a bare one
    // can be dropped without losing data, even between a ZDLE and the byte it escapes.
    if (isFlowControl(byte) && stage_ != Stage::idle) return;
    const unsigned char seven = byte & 0x7f;
    switch (stage_) {
        case Stage::idle:
            if (seven == zpad) stage_ = Stage::padding;
            return;
        case Stage::padding:
            if (seven != zpad) stage_ = seven == zdle ? Stage::frameKind : Stage::idle;
            return;
        case Stage::frameKind:
            kind_ = char(seven);
            bytes_.clear();
            escaped_ = false;
            nibble_ = -1;
            stage_ = kind_ == 'B' ? Stage::hex : kind_ == 'A' || kind_ == 'C' ? Stage::binary : Stage::idle;
            // In "*", ZDLE, "*" the last byte may already be the padding of the next header.
            if (stage_ == Stage::idle && seven == zpad) stage_ = Stage::padding;
            return;
        case Stage::hex: takeHexDigit(seven, found); return;
        case Stage::binary: takeBinary(byte, found); return;
    }
}

void HeaderScanner::takeHexDigit(unsigned char digit, std::vector<ZmodemHeader>& found) {
    const int value = hexValue(digit);
    if (value < 0) {
        stage_ = digit == zpad ? Stage::padding : Stage::idle;
        return;
    }
    if (nibble_ < 0) {
        nibble_ = value;
        return;
    }
    bytes_ += char(nibble_ * 16 + value);
    nibble_ = -1;
    if (bytes_.size() == headerLength(kind_)) headerDone(found);
}

void HeaderScanner::takeBinary(unsigned char byte, std::vector<ZmodemHeader>& found) {
    if (!escaped_ && byte == zdle) {
        escaped_ = true;
        return;
    }
    if (escaped_) {
        escaped_ = false;
        if (byte == 'l') {
            byte = 0x7f;
        } else if (byte == 'm') {
            byte = 0xff;
        } else if ((byte & 0x60) == 0x40) {
            // ZDLE X gives 0x58 ^ 0x40 = 0x18. Bytes outside 0x40-0x5f and 0xc0-0xdf, a second
            // ZDLE among them, abandon the header.
            byte ^= 0x40;
        } else {
            stage_ = Stage::idle;
            return;
        }
    }
    bytes_ += char(byte);
    if (bytes_.size() == headerLength(kind_)) headerDone(found);
}

void HeaderScanner::headerDone(std::vector<ZmodemHeader>& found) {
    stage_ = Stage::idle;
    if (!crcHolds(kind_, bytes_)) return;
    uint32_t position = 0;
    // Reads from the highest byte down, leaving out the type at index 0: 20 4e 00 00 gives 0x4e20,
    // which is 20000.
    for (int i = 4; i >= 1; --i) position = (position << 8) | uint8_t(bytes_[size_t(i)]);
    found.push_back({uint8_t(uint8_t(bytes_[0]) & 0x7f), position});
}

}  // namespace dsz
