/*
 * Separates a ZMODEM stream into frames and everything else, and builds and checks the pieces such
 * frames are made of. take() moves from seek through start to header; endHeader() then hands the
 * frame over or, for a ZFILE, lets its subpacket be collected through data, dataEscape and crc.
 * Bytes that may belong to a frame gather in held_, which leaves either as the frame's raw bytes
 * or, through fail(), as plain bytes, so the order of the stream is kept. decoded_ and escape_
 * serve headers and subpacket CRCs in turn and are reset before each.
 */
#include "dsz_common/zmodem_frames.h"

#include <cstdlib>
#include <cstring>

namespace tolvex::zmodem {

namespace {

constexpr uint8_t zpad = '*';
constexpr uint8_t zdle = 0x18;
constexpr uint8_t xon = 0x11;
constexpr uint8_t xoff = 0x13;
// A ZFILE subpacket longer than this is no file information.
constexpr size_t longestFileFrame = 16384;

bool isFlowControl(uint8_t c) { return (c & 0x7f) == xon || (c & 0x7f) == xoff; }
bool isFrameEnd(uint8_t c) { return c >= 'h' && c <= 'k'; }
bool endsFrames(uint8_t frameEnd) { return frameEnd == 'h' || frameEnd == 'k'; }  // ZCRCE, ZCRCW
// Types 2 and 18 are ZSINIT and ZCOMMAND, which also have subpackets behind their header; if one
// were left out, its data would be searched for headers.
bool carriesData(uint8_t type) { return type == 2 || type == zfile || type == zdata || type == 18; }

uint16_t crc16(std::string_view bytes) {
    uint16_t crc = 0;
    for (const char c : bytes) {
        crc ^= uint16_t(uint8_t(c)) << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte a ZDLE escape stands for; -1 when it stands for none.
int unescaped(uint8_t c) {
    if (c == 'l') return 0x7f;
    if (c == 'm') return 0xff;
    // Bit 6 set and bit 5 clear, as in 'X' (0x58), which gives 0x18, a ZDLE itself. 'l' and 'm'
    // have both bits set and so need their own lines above.
    if ((c & 0x60) == 0x40) return c ^ 0x40;
    return -1;
}

// The CRC a frame's check bytes carry: CRC-16 big-endian, CRC-32 little-endian.
bool checks(std::string_view covered, std::string_view check) {
    if (check.size() == 2) return crc16(covered) == (uint16_t(uint8_t(check[0])) << 8 | uint8_t(check[1]));
    uint32_t sent = 0;
    for (int i = 3; i >= 0; --i) sent = sent << 8 | uint8_t(check[size_t(i)]);
    return crc32(covered) == sent;
}

}  // namespace

uint32_t crc32(std::string_view bytes, uint32_t crc) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Complementing on the way in undoes the complement on the way out, so a former result can be
    // passed back: "12345" and then "6789" gives the CRC of "123456789". A start of 0 becomes all
    // ones.
    crc = ~crc;
    for (const char c : bytes) crc = table[(crc ^ uint8_t(c)) & 0xff] ^ (crc >> 8);
    return ~crc;
}

std::string hexHeader(uint8_t type, uint32_t number) {
    std::string bytes(1, char(type));
    for (int i = 0; i < 4; ++i) bytes += char((number >> (8 * i)) & 0xff);
    const uint16_t crc = crc16(bytes);
    bytes += char(crc >> 8);
    bytes += char(crc & 0xff);
    static constexpr char digits[] = "0123456789abcdef";
    std::string header = "**\x18" "B";
    for (const char c : bytes) {
        header += digits[uint8_t(c) >> 4];
        header += digits[uint8_t(c) & 0xf];
    }
    header += "\r\x8a";
    if (type != zfin && type != 3) header += char(xon);  // none after ZFIN and ZACK
    return header;
}

FileOffer parseFileOffer(std::string_view subpacket) {
    FileOffer offer;
    const size_t end = subpacket.find('\0');
    offer.name = std::string(subpacket.substr(0, end));
    if (end == std::string_view::npos) return offer;
    std::string rest(subpacket.substr(end + 1));
    rest = rest.substr(0, rest.find('\0'));
    const char* text = rest.c_str();
    char* after = nullptr;
    while (*text == ' ') ++text;
    // strtoull would accept "-5" and wrap it to a huge size, so a first character that is no digit
    // leaves the size unset.
    if (*text < '0' || *text > '9') return offer;
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise spoil a
    // good size.
    errno = 0;
    const unsigned long long size = std::strtoull(text, &after, 10);
    if (errno != 0) return offer;
    offer.size = size;
    const long long modified = std::strtoll(after, &after, 8);
    offer.modified = modified > 0 ? modified : 0;
    return offer;
}

// Gives up on the held bytes as a header and passes them on as data. In "**", ZDLE, "B0*" the last
// star is no hex digit: the first five bytes pass, and the star is held as a new start.
void StreamFollower::fail(const std::function<void(std::string_view)>& pass) {
    state_ = State::seek;
    // A ZPAD that broke the header may begin the next.
    const bool restart = held_.size() > 1 && held_.back() == char(zpad);
    if (restart) held_.pop_back();
    pass(held_);
    held_.clear();
    if (restart) {
        held_.assign(1, char(zpad));
        zdleSeen_ = false;
        state_ = State::start;
    }
}

// One more byte of a header, or of a subpacket's CRC; false when no header
// could hold it.
bool StreamFollower::takeHeaderByte(uint8_t c) {
    // Only the header itself comes as hex digits. The subpacket after a hex ZFILE header and its
    // CRC are binary, so in state crc the escape rules below apply whatever the form.
    if (state_ == State::header && frame_.header.form == 'B') {
        if (isFlowControl(c)) return true;
        const int value = hexValue(c & 0x7f);
        if (value < 0) return false;
        if (hexDigit_ < 0) {
            hexDigit_ = value;
        } else {
            decoded_ += char(hexDigit_ << 4 | value);
            hexDigit_ = -1;
        }
        return true;
    }
    // Leaves escape_ as it is, so an XOFF that falls between a ZDLE and its byte does not break
    // the pair.
    if (isFlowControl(c)) return true;
    if (!escape_) {
        if (c == zdle) {
            escape_ = true;
        } else {
            decoded_ += char(c);
        }
        return true;
    }
    escape_ = false;
    const int value = unescaped(c);
    if (value < 0) return false;
    decoded_ += char(value);
    return true;
}

void StreamFollower::endHeader(const std::function<void(const Frame&)>& frame) {
    Header& header = frame_.header;
    header.type = uint8_t(decoded_[0]);
    for (size_t i = 0; i < 4; ++i) header.bytes[i] = uint8_t(decoded_[1 + i]);
    crcLength_ = header.form == 'C' || header.form == 'D' ? 4 : 2;
    subpacketWanted_ = header.type == zfile;
    // held_ is kept here, so that the raw bytes of the header and its subpacket leave as one
    // frame.
    if (subpacketWanted_) {
        frame_.subpacket.clear();
        state_ = State::data;
        return;
    }
    frame_.raw = std::move(held_);
    held_.clear();
    frame(frame_);
    state_ = carriesData(header.type) ? State::data : State::seek;
}

void StreamFollower::take(std::string_view bytes, const std::function<void(std::string_view)>& pass,
                          const std::function<void(const Frame&)>& frame) {
    size_t run = 0;  // the first byte not yet passed on nor held
    size_t i = 0;
    const auto passRun = [&](size_t end) {
        if (end > run) pass(bytes.substr(run, end - run));
        run = end;
    };
    // A byte that goes into what is held.
    const auto hold = [&]() {
        // Moving run past the byte keeps it from being passed twice. What lies before it must have
        // gone through passRun first, or it would be skipped.
        const uint8_t c = uint8_t(bytes[i++]);
        held_ += char(c);
        run = i;
        return c;
    };
    while (i < bytes.size()) {
        switch (state_) {
            case State::seek: {
                const void* found = std::memchr(bytes.data() + i, zpad, bytes.size() - i);
                if (!found) {
                    i = bytes.size();
                    break;
                }
                passRun(size_t(static_cast<const char*>(found) - bytes.data()));
                i = run;
                hold();
                zdleSeen_ = false;
                state_ = State::start;
                break;
            }
            case State::start: {
                const uint8_t c = hold();
                const uint8_t seven = c & 0x7f;
                if (isFlowControl(c) || (!zdleSeen_ && seven == zpad)) break;
                if (!zdleSeen_ && c == zdle) {
                    zdleSeen_ = true;
                } else if (zdleSeen_ && seven >= 'A' && seven <= 'D') {
                    frame_.header.form = char(seven);
                    decoded_.clear();
                    escape_ = false;
                    hexDigit_ = -1;
                    state_ = State::header;
                } else {
                    fail(pass);
                }
                break;
            }
            case State::header: {
                if (!takeHeaderByte(hold())) {
                    fail(pass);
                    break;
                }
                // Type, four bytes and the CRC: 1 + 4 + 4 or 1 + 4 + 2. At most one byte is added
                // per turn, so the length is never overshot.
                const size_t length = frame_.header.form == 'C' || frame_.header.form == 'D' ? 9 : 7;
                if (decoded_.size() < length) break;
                const std::string_view all = decoded_;
                if (!checks(all.substr(0, 5), all.substr(5))) {
                    fail(pass);
                    break;
                }
                endHeader(frame);
                break;
            }
            case State::data: {
                if (!subpacketWanted_) {
                    const void* found = std::memchr(bytes.data() + i, zdle, bytes.size() - i);
                    i = found ? size_t(static_cast<const char*>(found) - bytes.data()) + 1 : bytes.size();
                    if (found) {
                        state_ = State::dataEscape;
                        cans_ = 0;
                    }
                    break;
                }
                const uint8_t c = hold();
                // Counts the raw bytes, header and escapes included. Without the limit, a
                // subpacket that never ends would hold the stream back and let held_ grow on and
                // on.
                if (held_.size() > longestFileFrame) {
                    fail(pass);
                } else if (c == zdle) {
                    state_ = State::dataEscape;
                    cans_ = 0;
                } else if (!isFlowControl(c)) {
                    frame_.subpacket += char(c);
                }
                break;
            }
            case State::dataEscape: {
                const uint8_t c = subpacketWanted_ ? hold() : uint8_t(bytes[i++]);
                if (isFlowControl(c)) break;
                if (c == zdle) {
                    // Five CAN in a row cancel the transfer.
                    if (++cans_ < 4) break;
                    // The ZDLE that led to this state was the first, so the fourth one here makes
                    // five. After that the search for headers begins again.
                    if (subpacketWanted_) {
                        fail(pass);
                    } else {
                        state_ = State::seek;
                    }
                    break;
                }
                if (isFrameEnd(c)) {
                    lastSubpacket_ = endsFrames(c);
                    // The CRC covers the frame end byte as well, so it stays in the subpacket
                    // until the check is done.
                    if (subpacketWanted_) frame_.subpacket += char(c);
                    decoded_.clear();
                    escape_ = false;
                    state_ = State::crc;
                    break;
                }
                state_ = State::data;
                if (!subpacketWanted_) break;
                const int value = unescaped(c);
                if (value < 0) {
                    fail(pass);
                } else {
                    frame_.subpacket += char(value);
                }
                break;
            }
            case State::crc: {
                const uint8_t c = subpacketWanted_ ? hold() : uint8_t(bytes[i++]);
                // For data that is not kept, the CRC is decoded only to find where it ends; its
                // value is not compared.
                if (!takeHeaderByte(c)) {
                    if (subpacketWanted_) {
                        fail(pass);
                    } else {
                        state_ = State::seek;
                    }
                    break;
                }
                if (decoded_.size() < crcLength_) break;
                if (!subpacketWanted_) {
                    state_ = lastSubpacket_ ? State::seek : State::data;
                    break;
                }
                // A ZFILE's information is one subpacket that ends with ZCRCW.
                const std::string_view covered = frame_.subpacket;
                // back() has a byte to read, since the frame end was appended before state crc was
                // entered.
                if (covered.back() != 'k' || !checks(covered, decoded_)) {
                    fail(pass);
                    break;
                }
                frame_.subpacket.pop_back();
                frame_.raw = std::move(held_);
                held_.clear();
                state_ = State::seek;
                frame(frame_);
                break;
            }
        }
    }
    // The view and run both end with this call, so what is not held must go out now.
    passRun(i);
}

}  // namespace tolvex::zmodem
