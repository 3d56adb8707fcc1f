#pragma once
// The ZMODEM headers in a stream of bytes, as a sender reads them from its
// receiver: hex headers (which receivers send, lrzsz's rz among them) and
// binary ones with a 16- or 32-bit CRC, each taken only when its CRC holds,
// and the five CAN in a row with which either side cancels. Anything else
// in the stream (line noise, the caller's terminal talking) is passed over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dsz {

// The header types this driver acts on, by their numbers in the protocol.
enum class HeaderType : uint8_t {
    zrinit = 1,
    zack = 3,
    zskip = 5,
    zabort = 7,
    zfin = 8,
    zrpos = 9,
    zferr = 12,
    zcrc = 13,
    zcan = 16,  // not a header on the line: five CAN in a row
};

struct ZmodemHeader {
    uint8_t type = 0;
    // The four bytes after the type as a file offset, lowest first.
    uint32_t position = 0;

    bool is(HeaderType t) const { return type == uint8_t(t); }
};

class HeaderScanner {
public:
    // The headers that end in `bytes`, in order; a header may begin in the
    // bytes of an earlier call.
    std::vector<ZmodemHeader> take(std::string_view bytes);

private:
    enum class Stage { idle, padding, frameKind, hex, binary };

    void takeByte(unsigned char byte, std::vector<ZmodemHeader>& found);
    void takeBinary(unsigned char byte, std::vector<ZmodemHeader>& found);
    void takeHexDigit(unsigned char byte, std::vector<ZmodemHeader>& found);
    void headerDone(std::vector<ZmodemHeader>& found);

    Stage stage_ = Stage::idle;
    char kind_ = 0;          // 'A', 'B' or 'C'
    bool escaped_ = false;   // a ZDLE came in a binary header
    int nibble_ = -1;        // the first digit of a hex byte
    std::string bytes_;      // type, four bytes, CRC, as decoded so far
    int cans_ = 0;           // CAN in a row
};

}  // namespace dsz
