#include "dsz_common/zmodem_frames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace tolvex::zmodem {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TOLVEX_FIXTURES_DIR) + "/zmodem/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

struct Followed {
    std::vector<Frame> frames;
    std::string everything;  // passed bytes and frames' raw bytes, in order
};

// The stream fed in pieces of `step` bytes.
Followed follow(const std::string& stream, size_t step) {
    StreamFollower follower;
    Followed out;
    for (size_t at = 0; at < stream.size(); at += step) {
        follower.take(
            std::string_view(stream).substr(at, step), [&](std::string_view bytes) { out.everything += bytes; },
            [&](const Frame& frame) {
                out.frames.push_back(frame);
                out.everything += frame.raw;
            });
    }
    return out;
}

std::vector<int> typesOf(const Followed& followed) {
    std::vector<int> types;
    for (const Frame& frame : followed.frames) types.push_back(frame.header.type);
    return types;
}

// What a real sz sent: each header found once, whatever the pieces the line
// cut the stream into, and every byte passed on in its place.
TEST(StreamFollower, FindsEveryHeaderOfARealBatch) {
    struct Case {
        const char* file;
        char form;
        // ZRQINIT, then each file: ZFILE, ZDATA, ZEOF; then ZFIN. With
        // escapes, the sender's ZSINIT first, and a ZFILE and a ZDATA sent
        // again where the receiver's answer crossed them.
        std::vector<int> types;
    };
    const Case cases[] = {
        {"sz-batch-crc32.bin", 'C', {0, zfile, zdata, zeof, zfile, zdata, zeof, zfin}},
        {"sz-batch-crc16-escaped.bin", 'A', {0, 2, 2, zfile, zfile, zdata, zeof, zdata, zfile, zdata, zeof, zfin}},
    };
    for (const Case& c : cases) {
        const std::string stream = fixture(c.file);
        ASSERT_FALSE(stream.empty()) << c.file;
        for (const size_t step : {size_t(1), size_t(2), size_t(7), size_t(4096)}) {
            SCOPED_TRACE(std::string(c.file) + " in pieces of " + std::to_string(step));
            const Followed followed = follow(stream, step);
            EXPECT_EQ(followed.everything, stream);
            ASSERT_EQ(typesOf(followed), c.types);
            std::vector<FileOffer> offers;
            std::vector<uint32_t> ends;
            for (const Frame& frame : followed.frames) {
                if (frame.header.type == zfile) {
                    EXPECT_EQ(frame.header.form, c.form);
                    offers.push_back(parseFileOffer(frame.subpacket));
                }
                if (frame.header.type == zeof) ends.push_back(frame.header.number());
            }
            EXPECT_EQ(followed.frames[0].header.form, 'B');
            EXPECT_EQ(offers.front().name, "a.bin");
            EXPECT_EQ(offers.front().size, 3000u);
            EXPECT_EQ(offers.front().modified, 1798897324);
            EXPECT_EQ(offers.back().name, "b.txt");
            EXPECT_EQ(offers.back().size, 60u);
            EXPECT_EQ(offers.back().modified, 0);  // the sender gave no date
            EXPECT_EQ(ends, (std::vector<uint32_t>{3000, 60}));
        }
    }
}

// A hex header as a receiver sends it is what the follower reads back.
TEST(StreamFollower, ReadsTheHexHeadersItMakes) {
    const std::string stream = "noise" + hexHeader(zcrc, 0x01020304) + "more" + hexHeader(zrinit, 0) + hexHeader(zfin, 0);
    const Followed followed = follow(stream, 3);
    EXPECT_EQ(followed.everything, stream);
    ASSERT_EQ(typesOf(followed), (std::vector<int>{zcrc, zrinit, zfin}));
    EXPECT_EQ(followed.frames[0].header.number(), 0x01020304u);
    EXPECT_EQ(hexHeader(zfin, 0), std::string("**\x18" "B0800000000022d\r\x8a"));
}

// Bytes that only look like a header, or a header whose CRC is wrong, pass
// on as bytes: the follower acts on nothing that a receiver would not.
TEST(StreamFollower, TakesNoDamagedHeaderForOne) {
    std::string damaged = hexHeader(zskip, 0);
    damaged[6] = '9';
    const std::string stream = "*" "**\x18" "Z" + damaged + "**\x18" "B" "zz" + "*";
    const Followed followed = follow(stream, 1);
    EXPECT_TRUE(followed.frames.empty());
    EXPECT_EQ(followed.everything.substr(0, stream.size() - 1), stream.substr(0, stream.size() - 1));
}

TEST(StreamFollower, ReadsWhatAFileOfferHoldsAndWhatItLacks) {
    using namespace std::string_literals;
    const FileOffer full = parseFileOffer("mail.pkt\0" "2097152 15117233260 100644 0 1 2097152\0"s);
    EXPECT_EQ(full.name, "mail.pkt");
    EXPECT_EQ(full.size, 2097152u);
    EXPECT_EQ(full.modified, 01'5117'2332'60);
    const FileOffer huge = parseFileOffer("big.iso\0" "4294967296 0\0"s);
    EXPECT_EQ(huge.size, 4294967296u);
    EXPECT_EQ(huge.modified, 0);
    const FileOffer bare = parseFileOffer("old.txt\0\0"s);
    EXPECT_EQ(bare.name, "old.txt");
    EXPECT_FALSE(bare.size);
    EXPECT_FALSE(parseFileOffer("x\0-5 0\0"s).size);
}

TEST(ZmodemCrc, IsTheCrc32OfZlib) {
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("6789", crc32("12345")), 0xCBF43926u);
    EXPECT_EQ(crc32(""), 0u);
}

}  // namespace
}  // namespace tolvex::zmodem
