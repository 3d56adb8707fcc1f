#pragma once
// Following one direction of a ZMODEM stream well enough to see its frames:
// every header (hex, binary with CRC-16 or CRC-32, ZDLE escapes and the
// XON/XOFF a line may add undone, its CRC checked), and the file
// information of a ZFILE frame. The data between headers passes by in
// whole runs: only a ZDLE is looked at in it, to find where a subpacket
// ends, so that following a transfer costs next to nothing beside it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::zmodem {

// The frame types this system acts on.
enum FrameType : uint8_t {
    zrinit = 1,
    zfile = 4,
    zskip = 5,
    zabort = 7,
    zfin = 8,
    zrpos = 9,
    zdata = 10,
    zeof = 11,
    zferr = 12,
    zcrc = 13,
};

struct Header {
    uint8_t type = 0;
    std::array<uint8_t, 4> bytes{};  // ZP0..ZP3; the flags ZF0..ZF3 are ZP3..ZP0
    char form = 'B';                 // 'A' binary CRC-16, 'B' hex, 'C' binary CRC-32, 'D' the same with RLE data

    // ZP0..ZP3 as one number, ZP0 lowest: a position, a length or a CRC.
    uint32_t number() const {
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    }
};

// A hex header as a receiver sends it, with its line end and XON.
std::string hexHeader(uint8_t type, uint32_t number);

// CRC-32 as ZMODEM and zlib have it, continued from `crc` (0 to start).
uint32_t crc32(std::string_view bytes, uint32_t crc = 0);

// What a ZFILE frame's subpacket tells of the file: its name, then in text
// its size (decimal) and its modification time (octal seconds since 1970).
struct FileOffer {
    std::string name;
    std::optional<uint64_t> size;  // nothing when not given
    int64_t modified = 0;          // 0: not given
};
FileOffer parseFileOffer(std::string_view subpacket);

// A header found in the stream, with every byte of it as it came (from its
// first ZPAD on); for ZFILE also its subpacket, decoded, and its raw bytes.
struct Frame {
    Header header;
    std::string raw;
    std::string subpacket;  // ZFILE only
};

class StreamFollower {
public:
    // The stream goes on in `bytes`: each run of bytes that is no header
    // goes to `pass` as it is; each header (a ZFILE with its subpacket) goes
    // to `frame` whole, in the order they came. Bytes that may begin a
    // header wait for the next call. Views given to `pass` last only for
    // the call.
    void take(std::string_view bytes, const std::function<void(std::string_view)>& pass,
              const std::function<void(const Frame&)>& frame);

private:
    enum class State { seek, start, header, data, dataEscape, crc };
    void fail(const std::function<void(std::string_view)>& pass);
    bool takeHeaderByte(uint8_t byte);
    void endHeader(const std::function<void(const Frame&)>& frame);

    State state_ = State::seek;
    std::string held_;          // the bytes of a header (or ZFILE frame) so far
    bool zdleSeen_ = false;     // in a header's start: its ZDLE came
    bool escape_ = false;       // in a binary header or the CRC: a ZDLE came
    int hexDigit_ = -1;         // in a hex header: the first digit of a pair
    std::string decoded_;       // the header's bytes, or the CRC's
    size_t crcLength_ = 0;      // of the subpacket under way
    bool subpacketWanted_ = false;  // a ZFILE's subpacket is kept
    bool lastSubpacket_ = false;    // it ended with ZCRCE or ZCRCW
    Frame frame_;
    int cans_ = 0;
};

}  // namespace tolvex::zmodem
