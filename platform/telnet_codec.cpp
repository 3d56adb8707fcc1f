#include "platform/telnet_codec.h"

namespace platform {
namespace {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3;
constexpr uint8_t CR = 13, LF = 10, NUL = 0;

// The door echoes what the caller types and never sends go-ahead; it sends
// binary when asked. Everything else is refused.
bool doorPerforms(uint8_t option) { return option == BINARY || option == ECHO || option == SGA; }
bool callerMayPerform(uint8_t option) { return option == BINARY || option == SGA; }

void command(std::string& out, uint8_t verb, uint8_t option) {
    out += char(IAC);
    out += char(verb);
    out += char(option);
}

}  // namespace

void TelnetCodec::encode(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size());
    for (char c : bytes) {
        out += c;
        if (uint8_t(c) == IAC) out += c;
    }
}

void TelnetCodec::decode(std::string_view received, std::string& data, std::string& replies) {
    for (char c : received) {
        const uint8_t byte = uint8_t(c);
        switch (parse_) {
            case Parse::data:
                if (byte == IAC) {
                    parse_ = Parse::command;
                } else {
                    takeData(byte, data);
                }
                break;
            case Parse::command:
                if (byte == IAC) {
                    parse_ = Parse::data;
                    takeData(byte, data);
                } else if (byte >= WILL && byte <= DONT) {
                    verb_ = byte;
                    parse_ = Parse::option;
                } else {
                    // NOP, go-ahead, break and the like carry nothing for the door.
                    parse_ = byte == SB ? Parse::subnegotiation : Parse::data;
                }
                break;
            case Parse::option:
                negotiate(verb_, byte, replies);
                parse_ = Parse::data;
                break;
            case Parse::subnegotiation:
                if (byte == IAC) parse_ = Parse::subnegotiationCommand;
                break;
            case Parse::subnegotiationCommand:
                // IAC IAC is a data byte of the sub-negotiation; IAC SE ends it.
                parse_ = byte == SE ? Parse::data : Parse::subnegotiation;
                break;
        }
    }
}

void TelnetCodec::takeData(uint8_t byte, std::string& data) {
    const bool endOfNewline = afterCr_ && (byte == NUL || byte == LF) && newlineRule();
    afterCr_ = byte == CR;
    if (!endOfNewline) data += char(byte);
}

bool TelnetCodec::newlineRule() const { return use_ == Use::text || theirs_[BINARY] == Option::no; }

void TelnetCodec::negotiate(uint8_t verb, uint8_t option, std::string& replies) {
    const bool aboutCaller = verb == WILL || verb == WONT;
    const bool enable = verb == WILL || verb == DO;
    Option& state = aboutCaller ? theirs_[option] : ours_[option];
    const bool supported = aboutCaller ? callerMayPerform(option) : doorPerforms(option);
    const uint8_t yes = aboutCaller ? DO : WILL;
    const uint8_t no = aboutCaller ? DONT : WONT;
    if (!enable) {
        // Refusals and withdrawals are never answered unless they end what was on.
        if (state == Option::yes) command(replies, no, option);
        state = Option::no;
    } else if (state == Option::no) {
        state = supported ? Option::yes : Option::no;
        command(replies, supported ? yes : no, option);
    } else {
        // The answer to the door's own request, or a repeat of what holds.
        state = Option::yes;
    }
}

void TelnetCodec::requestBinary(std::string& replies) {
    if (ours_[BINARY] == Option::no) {
        ours_[BINARY] = Option::wantYes;
        command(replies, WILL, BINARY);
    }
    if (theirs_[BINARY] == Option::no) {
        theirs_[BINARY] = Option::wantYes;
        command(replies, DO, BINARY);
    }
}

bool TelnetCodec::awaitingBinaryAnswer() const {
    return ours_[BINARY] == Option::wantYes || theirs_[BINARY] == Option::wantYes;
}

bool TelnetCodec::binaryBothWays() const { return ours_[BINARY] == Option::yes && theirs_[BINARY] == Option::yes; }

}  // namespace platform
