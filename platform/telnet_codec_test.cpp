#include "platform/telnet_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string BINARY = "\x00"s, ECHO = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1f";

struct Decoded {
    std::string data;
    std::string replies;
};

Decoded decodeInPieces(TelnetCodec& codec, const std::string& received, std::initializer_list<size_t> cuts) {
    Decoded out;
    size_t from = 0;
    for (size_t cut : cuts) {
        codec.decode(std::string_view(received).substr(from, cut - from), out.data, out.replies);
        from = cut;
    }
    codec.decode(std::string_view(received).substr(from), out.data, out.replies);
    return out;
}

// Whatever the reads cut a stream into, the caller's bytes and the door's
// answers come out the same: at every single cut, and one byte at a time.
TEST(TelnetCodec, InputComesOutTheSameHoweverTheReadsSplitIt) {
    const struct {
        const char* what;
        std::string received;
        std::string data;
        std::string replies;
    } cases[] = {
        {"IAC IAC is one 0xFF", "A" + IAC + IAC + "B", "A\xff" "B", ""},
        {"a long run of 0xFF", std::string(2000, '\xff'), std::string(1000, '\xff'), ""},
        {"a refused option between bytes", "ab" + IAC + WILL + TTYPE + "cd", "abcd", IAC + DONT + TTYPE},
        {"a window-size sub-negotiation", "x" + IAC + "\xfa" + NAWS + "\x00\x50\x00\x19"s + IAC + "\xf0" + "y", "xy", ""},
        {"0xFF doubled inside a sub-negotiation",
         IAC + "\xfa" + NAWS + "\x00"s + IAC + IAC + "\x00\x19"s + IAC + "\xf0" + IAC + IAC, "\xff", ""},
        {"no-operation, go-ahead and are-you-there", "1" + IAC + "\xf1" + "2" + IAC + "\xf9" + IAC + "\xf6" + "3", "123",
         ""},
        {"a client's opening negotiation",
         IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + TTYPE + IAC + WILL + NAWS + "hi", "hi",
         IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DONT + TTYPE + IAC + DONT + NAWS},
        {"CR NUL and CR LF are CR", "a\r\0b\r\nc\r\r\0d"s, "a\rb\rc\r\rd", ""},
        {"CR before a doubled 0xFF", "\r" + IAC + IAC + "\n", "\r\xff\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t cut = 0; cut <= c.received.size(); ++cut) {
            TelnetCodec codec;
            const Decoded got = decodeInPieces(codec, c.received, {cut});
            EXPECT_EQ(got.data, c.data) << "cut at " << cut;
            EXPECT_EQ(got.replies, c.replies) << "cut at " << cut;
        }
        TelnetCodec codec;
        Decoded bytewise;
        for (char b : c.received) codec.decode(std::string_view(&b, 1), bytewise.data, bytewise.replies);
        EXPECT_EQ(bytewise.data, c.data);
        EXPECT_EQ(bytewise.replies, c.replies);
    }
}

TEST(TelnetCodec, OutputDoublesEvery0xFFAndNothingElse) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    std::string out = "kept";
    TelnetCodec::encode(all + all, out);

    std::string expected = "kept";
    for (int round = 0; round < 2; ++round) expected += all + "\xff";
    EXPECT_EQ(out, expected);
}

// The door keeps what it does (binary, echo, no go-ahead) and what the
// caller may do (binary, no go-ahead), refuses the rest, and never answers
// what changes nothing, so two ends cannot loop.
TEST(TelnetCodec, OptionsAreAcceptedOrRefusedOnceEach) {
    const struct {
        std::string received;
        std::string replies;
    } cases[] = {
        {IAC + DO + BINARY, IAC + WILL + BINARY},
        {IAC + WILL + BINARY, IAC + DO + BINARY},
        {IAC + DO + ECHO + IAC + DO + ECHO, IAC + WILL + ECHO},
        {IAC + WILL + SGA + IAC + DO + SGA, IAC + DO + SGA + IAC + WILL + SGA},
        {IAC + WILL + ECHO, IAC + DONT + ECHO},
        {IAC + DO + TTYPE + IAC + DO + "\xc8", IAC + WONT + TTYPE + IAC + WONT + "\xc8"},
        // A request repeated, even after a withdrawal, is refused only once
        // in each direction.
        {IAC + DO + "c" + IAC + DO + "c" + IAC + DONT + "c" + IAC + DO + "c" + IAC + WILL + "c" + IAC + WILL + "c",
         IAC + WONT + "c" + IAC + DONT + "c"},
        {IAC + WONT + BINARY + IAC + DONT + BINARY + IAC + DONT + TTYPE, ""},
        {IAC + DO + BINARY + IAC + DONT + BINARY + IAC + DONT + BINARY, IAC + WILL + BINARY + IAC + WONT + BINARY},
        {IAC + WILL + BINARY + IAC + WONT + BINARY, IAC + DO + BINARY + IAC + DONT + BINARY},
    };
    for (const auto& c : cases) {
        TelnetCodec codec;
        std::string data, replies;
        codec.decode(c.received, data, replies);
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(data, "");
    }
}

// A caller that asks for an option over and over, as fast as the line
// carries it, gets a single refusal: nothing the door owes it grows.
TEST(TelnetCodec, AFloodOfRequestsOwesOneRefusal) {
    TelnetCodec codec;
    std::string flood;
    for (int i = 0; i < 100'000; ++i) flood += IAC + DO + "c";
    std::string data, replies;
    for (size_t at = 0; at < flood.size(); at += 4096) codec.decode(std::string_view(flood).substr(at, 4096), data, replies);
    EXPECT_EQ(replies, IAC + WONT + "c");
    EXPECT_EQ(data, "");
}

TEST(TelnetCodec, BinaryIsAskedForUntilTheCallerAgrees) {
    TelnetCodec codec;
    std::string request;
    codec.requestBinary(request);
    EXPECT_EQ(request, IAC + WILL + BINARY + IAC + DO + BINARY);
    EXPECT_TRUE(codec.awaitingBinaryAnswer());

    // Refused: asked for again next time.
    std::string data, replies;
    codec.decode(IAC + DONT + BINARY + IAC + WONT + BINARY, data, replies);
    EXPECT_EQ(replies, "");
    EXPECT_FALSE(codec.awaitingBinaryAnswer());
    EXPECT_FALSE(codec.binaryBothWays());
    request.clear();
    codec.requestBinary(request);
    EXPECT_EQ(request, IAC + WILL + BINARY + IAC + DO + BINARY);

    // Agreed: the answers need no answer, and nothing is asked again.
    codec.decode(IAC + DO + BINARY + IAC + WILL + BINARY, data, replies);
    EXPECT_EQ(replies, "");
    EXPECT_TRUE(codec.binaryBothWays());
    EXPECT_FALSE(codec.awaitingBinaryAnswer());
    request.clear();
    codec.requestBinary(request);
    EXPECT_EQ(request, "");
}

// CR NUL and CR LF are a text client's line end, but file data in a
// transfer, unless the caller refused to send binary.
TEST(TelnetCodec, LineEndsCollapseInTextAndInTransfersOnlyWithoutBinary) {
    const std::string received = "\r\0\r\n\r\r"s;
    const struct {
        TelnetCodec::Use use;
        std::string callerAnswer;  // to the door's request for BINARY; "-": never asked
        std::string data;
    } cases[] = {
        {TelnetCodec::Use::text, "-", "\r\r\r\r"},
        {TelnetCodec::Use::text, IAC + WILL + BINARY, "\r\r\r\r"},
        {TelnetCodec::Use::transfer, IAC + WILL + BINARY, received},
        {TelnetCodec::Use::transfer, "", received},
        {TelnetCodec::Use::transfer, IAC + WONT + BINARY, "\r\r\r\r"},
        {TelnetCodec::Use::transfer, "-", "\r\r\r\r"},
    };
    for (const auto& c : cases) {
        TelnetCodec codec;
        std::string data, replies;
        if (c.callerAnswer != "-") {
            codec.requestBinary(replies);
            codec.decode(c.callerAnswer, data, replies);
        }
        codec.use(c.use);
        codec.decode(received, data, replies);
        EXPECT_EQ(data, c.data);
    }
}

TEST(TelnetCodec, EveryByteSurvivesATransferInSplitReads) {
    std::mt19937 random(7);
    std::string file;
    for (int i = 0; i < 20000; ++i) file += char(random() % 4 == 0 ? 0xff : random() & 0xff);
    file += "\r\0\r\n"s + std::string(5000, '\xff');
    std::string wire;
    TelnetCodec::encode(file, wire);

    TelnetCodec codec;
    std::string data, replies;
    codec.requestBinary(replies);
    codec.decode(IAC + WILL + BINARY + IAC + DO + BINARY, data, replies);
    codec.use(TelnetCodec::Use::transfer);
    for (size_t at = 0; at < wire.size();) {
        const size_t piece = 1 + random() % 700;
        codec.decode(std::string_view(wire).substr(at, piece), data, replies);
        at += piece;
    }
    EXPECT_EQ(data.size(), file.size());
    EXPECT_TRUE(data == file);
}

// Runs of plain bytes are taken whole, yet the stream comes out as a byte
// at a time makes it: with commands, sub-negotiations, line ends and a
// caller that turns BINARY on and off again in the middle of it all.
TEST(TelnetCodec, ALongStreamComesOutTheSameWholeAsByteByByte) {
    const std::string pieces[] = {"plain text ", "\r", "\r\0"s, "\r\n", IAC + IAC, IAC + WILL + BINARY,
                                  IAC + WONT + BINARY, IAC + DO + ECHO, IAC + WILL + TTYPE, "\0"s, "\n",
                                  IAC + "\xfa" + NAWS + "\x00\x50"s + IAC + IAC + IAC + "\xf0", IAC + "\xf1",
                                  std::string(300, 'z'), "\xfe\xfd\xfc"};
    std::mt19937 random(11);
    std::string received;
    while (received.size() < 200'000) received += pieces[random() % std::size(pieces)];
    for (const TelnetCodec::Use use : {TelnetCodec::Use::text, TelnetCodec::Use::transfer}) {
        TelnetCodec whole, bytewise;
        whole.use(use);
        bytewise.use(use);
        Decoded a, b;
        whole.decode(received, a.data, a.replies);
        for (char c : received) bytewise.decode(std::string_view(&c, 1), b.data, b.replies);
        EXPECT_TRUE(a.data == b.data) << a.data.size() << " against " << b.data.size();
        EXPECT_EQ(a.replies, b.replies);
    }
}

}  // namespace
}  // namespace platform
