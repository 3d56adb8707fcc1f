#include "platform/telnet_codec.h"

namespace platform {
namespace {

// decode tests for a negotiation verb with a range, which relies on will to dont being the
// consecutive values 251 to 254.
constexpr uint8_t iac = 255, dont = 254, doVerb = 253, wont = 252, will = 251, sb = 250, se = 240;
constexpr uint8_t binary = 0, echo = 1, suppressGoAhead = 3;
constexpr uint8_t cr = 13, lf = 10, nul = 0;

// The door echoes what the caller types and never sends go-ahead; it sends
// binary when asked. Everything else is refused.
bool doorPerforms(uint8_t option) { return option == binary || option == echo || option == suppressGoAhead; }
bool callerMayPerform(uint8_t option) { return option == binary || option == suppressGoAhead; }

void command(std::string& out, uint8_t verb, uint8_t option) {
    out += char(iac);
    out += char(verb);
    out += char(option);
}

}  // namespace

// Whole runs of plain bytes are copied at once: a transfer's blocks pass at
// the cost of a scan and a copy, not a step per byte.
void TelnetCodec::encode(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 128);
    for (size_t at = bytes.find(char(iac)); at != std::string_view::npos; at = bytes.find(char(iac))) {
        out.append(bytes.substr(0, at + 1));
        out += char(iac);
        bytes.remove_prefix(at + 1);
    }
    out.append(bytes);
}

void TelnetCodec::decode(std::string_view received, std::string& data, std::string& replies) {
    while (!received.empty()) {
        if (parse_ == Parse::data && !afterCr_) {
            const std::string_view run = received.substr(0, plainRunLength(received));
            data.append(run);
            received.remove_prefix(run.size());
            if (!run.empty()) afterCr_ = run.back() == char(cr);
            if (received.empty()) return;
        }
        step(uint8_t(received.front()), data, replies);
        received.remove_prefix(1);
    }
}

// Bytes up to the next that telnet or the newline rule has a say in.
size_t TelnetCodec::plainRunLength(std::string_view received) const {
    const size_t end = newlineRule() ? received.find_first_of("\xff\r") : received.find(char(iac));
    return end == std::string_view::npos ? received.size() : end;
}

void TelnetCodec::step(uint8_t byte, std::string& data, std::string& replies) {
    switch (parse_) {
        case Parse::data:
            if (byte == iac) {
                parse_ = Parse::command;
            } else {
                takeData(byte, data);
            }
            break;
        case Parse::command:
            if (byte == iac) {
                parse_ = Parse::data;
                takeData(byte, data);
            } else if (byte >= will && byte <= dont) {
                verb_ = byte;
                parse_ = Parse::option;
            } else {
                // NOP, go-ahead, break and the like carry nothing for the door.
                parse_ = byte == sb ? Parse::subnegotiation : Parse::data;
            }
            break;
        case Parse::option:
            negotiate(verb_, byte, replies);
            parse_ = Parse::data;
            break;
        case Parse::subnegotiation:
            if (byte == iac) parse_ = Parse::subnegotiationCommand;
            break;
        case Parse::subnegotiationCommand:
            // IAC IAC is a data byte of the sub-negotiation; IAC SE ends it.
            parse_ = byte == se ? Parse::data : Parse::subnegotiation;
            break;
    }
}

void TelnetCodec::takeData(uint8_t byte, std::string& data) {
    // Must be worked out before afterCr_ is overwritten. In CR LF LF the first LF is dropped and
    // clears the flag, so the second one stays.
    const bool endOfNewline = afterCr_ && (byte == nul || byte == lf) && newlineRule();
    afterCr_ = byte == cr;
    if (!endOfNewline) data += char(byte);
}

// A request still unanswered (wantYes) already counts as binary in a transfer, so file bytes
// arriving ahead of the answer stay whole.
bool TelnetCodec::newlineRule() const { return use_ == Use::text || theirs_[binary] == Option::no; }

void TelnetCodec::negotiate(uint8_t verb, uint8_t option, std::string& replies) {
    const bool aboutCaller = verb == will || verb == wont;
    const bool enable = verb == will || verb == doVerb;
    Option& state = aboutCaller ? theirs_[option] : ours_[option];
    const bool supported = aboutCaller ? callerMayPerform(option) : doorPerforms(option);
    const uint8_t yes = aboutCaller ? doVerb : will;
    const uint8_t no = aboutCaller ? dont : wont;
    if (!enable) {
        // Refusals and withdrawals are never answered unless they end what was on.
        if (state == Option::yes) command(replies, no, option);
        // A refused BINARY request drops from wantYes to no without a reply, which lets
        // requestBinary ask again.
        state = Option::no;
    } else if (state == Option::no && supported) {
        state = Option::yes;
        command(replies, yes, option);
    } else if (state == Option::no) {
        std::bitset<256>& refused = aboutCaller ? refusedTheirs_ : refusedOurs_;
        if (!refused.test(option)) command(replies, no, option);
        // Never cleared, so a withdrawal does not earn a second refusal. Supported options skip
        // this and are answered at each real change.
        refused.set(option);
    } else {
        // The answer to the door's own request, or a repeat of what holds.
        state = Option::yes;
    }
}

void TelnetCodec::requestBinary(std::string& replies) {
    if (ours_[binary] == Option::no) {
        // Marked as asked so that the caller's DO is taken as the answer, not as a new request
        // that needs another WILL.
        ours_[binary] = Option::wantYes;
        command(replies, will, binary);
    }
    if (theirs_[binary] == Option::no) {
        theirs_[binary] = Option::wantYes;
        command(replies, doVerb, binary);
    }
}

// False after a refusal as well as after agreement; binaryBothWays tells them apart.
bool TelnetCodec::awaitingBinaryAnswer() const {
    return ours_[binary] == Option::wantYes || theirs_[binary] == Option::wantYes;
}

bool TelnetCodec::binaryBothWays() const { return ours_[binary] == Option::yes && theirs_[binary] == Option::yes; }

}  // namespace platform
