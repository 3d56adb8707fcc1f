#pragma once
// Just enough telnet for a caller's line to carry every byte value: 0xFF
// (IAC) doubled on the way out and collapsed on the way in, even when a
// pair is split over two reads; commands, option negotiations and
// sub-negotiations taken out of the input; options the door has no use for
// refused, each once, so that a caller repeating a request gets no stream
// of answers to fill the door's memory or its own window. The door keeps echo and go-ahead suppression, which a BBS
// usually set up before the door started, and BINARY in both directions.
//
// A telnet client that does not send in BINARY ends a line with CR NUL or
// CR LF; both arrive as CR. That rule holds for the door's own text input
// always, and during a transfer only while the caller refuses BINARY: once
// binary is asked for, CR NUL and CR LF may be file data.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class TelnetCodec {
public:
    enum class Use { text, transfer };
    void use(Use use) { use_ = use; }

    // The caller's bytes go to `data`; the answers the door owes go to
    // `replies`, to be sent as they are.
    void decode(std::string_view received, std::string& data, std::string& replies);
    // The door's bytes as they go on the line.
    static void encode(std::string_view bytes, std::string& out);
    // Asks for BINARY in each direction where it is neither on nor asked.
    void requestBinary(std::string& replies);
    // An answer to a BINARY request is still due.
    bool awaitingBinaryAnswer() const;
    bool binaryBothWays() const;

private:
    enum class Parse : uint8_t { data, command, option, subnegotiation, subnegotiationCommand };
    // After RFC 1143: an option is off, on, or asked for by the door (which
    // never asks to turn one off).
    enum class Option : uint8_t { no, yes, wantYes };

    size_t plainRunLength(std::string_view received) const;
    void step(uint8_t byte, std::string& data, std::string& replies);
    void negotiate(uint8_t verb, uint8_t option, std::string& replies);
    void takeData(uint8_t byte, std::string& data);
    bool newlineRule() const;

    Parse parse_ = Parse::data;
    uint8_t verb_ = 0;
    bool afterCr_ = false;
    Use use_ = Use::text;
    std::array<Option, 256> ours_{};    // what the door does (WILL / WONT)
    std::array<Option, 256> theirs_{};  // what the caller does (DO / DONT)
    std::bitset<256> refusedOurs_;      // refused with WONT already
    std::bitset<256> refusedTheirs_;    // refused with DONT already
};

}  // namespace platform
