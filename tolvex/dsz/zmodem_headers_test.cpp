#include "tolvex/dsz/zmodem_headers.h"

#include <gtest/gtest.h>

namespace dsz {
namespace {

using namespace std::string_literals;

struct Seen {
    uint8_t type;
    uint32_t position;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<ZmodemHeader>& headers) {
    std::vector<Seen> all;
    for (const ZmodemHeader& h : headers) all.push_back({h.type, h.position});
    return all;
}

// What lrzsz's rz sent its sz over a batch of three files, the first taken,
// the second skipped (the receiver had it), the third of no bytes.
const std::string rzOfABatch =
    "**\x18" "B0100000023be50\r\x8a\x11**\x18" "B0100000023be50\r\x8a\x11**\x18" "B0900000000a87c\r\x8a\x11"
    "**\x18" "B0100000023be50\r\x8a\x11**\x18" "B05000000233756\r\x8a\x11**\x18" "B0900000000a87c\r\x8a\x11"
    "**\x18" "B0100000023be50\r\x8a\x11**\x18" "B0800000000022d\r\x8a"s;

TEST(HeaderScanner, ReadsAReceiversHexHeadersWhateverTheReadsCutThemInto) {
    const std::vector<Seen> expected = {{1, 0x23000000}, {1, 0x23000000}, {9, 0}, {1, 0x23000000},
                                        {5, 0x23000000}, {9, 0},          {1, 0x23000000}, {8, 0}};
    for (size_t piece : {rzOfABatch.size(), size_t(1), size_t(5), size_t(17)}) {
        HeaderScanner scanner;
        std::vector<ZmodemHeader> all;
        for (size_t at = 0; at < rzOfABatch.size(); at += piece) {
            for (const ZmodemHeader& h : scanner.take(std::string_view(rzOfABatch).substr(at, piece))) all.push_back(h);
        }
        EXPECT_EQ(seen(all), expected) << "pieces of " << piece;
    }
}

TEST(HeaderScanner, ReadsBinaryHeadersWithEitherCrcAndTheirEscapes) {
    // sz's own ZFILE and ZEOF at 20000 (32-bit CRC); a ZRPOS whose every
    // byte is escaped, in each of the protocol's ways; a ZSKIP with the
    // 16-bit CRC.
    const std::string zfile = "*\x18" "C\x04\x00\x00\x00\x01Ka\xa5" "D"s;
    const std::string zeof = "*\x18" "C\x0b N\x00\x00\xf8\xc9\xc4k"s;
    const std::string escaped = "*\x18" "C\t\x18X\x18Q\x18l\x18m\xef\xa9\xde\xc6"s;
    const std::string zskip = "*\x18" "A\x05\x00\x00\x00#7V"s;
    HeaderScanner scanner;
    EXPECT_EQ(seen(scanner.take(zfile + "a.bin\0" "20000 1531"s + zeof + escaped + zskip)),
              (std::vector<Seen>{{4, 0x01000000}, {11, 20000}, {9, 0xff7f1118}, {5, 0x23000000}}));
    // XON and XOFF slipped in by the line do not break a header.
    EXPECT_EQ(seen(scanner.take("**\x18" "B09\x11" "00000000a8\x13" "7c\r\n"s)), (std::vector<Seen>{{9, 0}}));
}

TEST(HeaderScanner, PassesOverHeadersThatFailTheirCrcAndNoise) {
    HeaderScanner scanner;
    const std::vector<std::string> garbled = {
        "**\x18" "B0900000100a87c\r\n"s,                 // a position digit changed
        "**\x18" "B09000000g0a87c\r\n"s,                 // not a hex digit
        "*\x18" "C\x0b N\x00\x01\xf8\xc9\xc4k"s,         // a byte changed
        "*\x18" "C\t\x18\x01X\x18Q\x18l\x18m\xef\xa9\xde\xc6"s,  // an escape of nothing
        "hello ** there *\x18Z 0123"s,
    };
    for (const std::string& bytes : garbled) EXPECT_TRUE(scanner.take(bytes).empty()) << bytes;
    // Whatever came before, the next good header is read.
    EXPECT_EQ(seen(scanner.take("**\x18" "B0800000000022d\r\n"s)), (std::vector<Seen>{{8, 0}}));
}

TEST(HeaderScanner, FiveCanInARowCancelOnce) {
    HeaderScanner scanner;
    EXPECT_EQ(seen(scanner.take(std::string(4, '\x18'))), std::vector<Seen>{});
    EXPECT_EQ(seen(scanner.take(std::string(6, '\x18') + std::string(10, '\b'))), (std::vector<Seen>{{16, 0}}));
    // The ZDLE that leads every header is no cancel.
    EXPECT_EQ(seen(scanner.take(rzOfABatch)).size(), 8u);
}

}  // namespace
}  // namespace dsz
