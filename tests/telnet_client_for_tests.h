#pragma once
// The caller's side of a telnet connection, as a terminal program speaks
// it: written for the tests on their own, after RFC 854, 855 and 856, so
// that the door's telnet is checked against a separate reading of the
// protocol. It opens with the negotiations clients usually send, agrees to
// BINARY and to the door echoing, and refuses everything else.
#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>

#include "platform/line_for_tests.h"

namespace e2e {

using platform::testing::LoopbackConnection;

class TelnetClient {
public:
    static constexpr unsigned char Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
    static constexpr unsigned char Binary = 0, Echo = 1, Sga = 3, Ttype = 24, Naws = 31;

    // What a client sends as it connects. Like many, it leaves BINARY for
    // the other side to ask for.
    std::string opening() {
        std::string out;
        for (const auto& [verb, option] : std::initializer_list<std::pair<unsigned char, unsigned char>>{
                 {Do, Echo}, {Do, Sga}, {Will, Sga}, {Will, Ttype}, {Will, Naws}}) {
            asked_.insert({verb, option});
            out += command(verb, option);
        }
        return out;
    }

    // The caller's bytes for the line.
    static std::string escape(const std::string& bytes) {
        std::string out;
        out.reserve(bytes.size());
        size_t from = 0;
        for (size_t at = bytes.find(char(Iac)); at != std::string::npos; at = bytes.find(char(Iac), from)) {
            out.append(bytes, from, at + 1 - from);
            out += char(Iac);
            from = at + 1;
        }
        out.append(bytes, from, std::string::npos);
        return out;
    }

    // What came from the door: its bytes, with the answers owed appended
    // to `answers`.
    std::string receive(const std::string& wire, std::string& answers) {
        std::string data;
        data.reserve(wire.size());
        for (size_t at = 0; at < wire.size(); ++at) {
            // Plain bytes go over in whole runs, as a client's would.
            if (pendingVerb_ == 0 && !inSubnegotiation_ && !afterIac_) {
                const size_t iac = std::min(wire.find(char(Iac), at), wire.size());
                data.append(wire, at, iac - at);
                if (iac == wire.size()) break;
                at = iac;
            }
            const char c = wire[at];
            const auto byte = static_cast<unsigned char>(c);
            if (pendingVerb_ != 0) {
                answer(pendingVerb_, byte, answers);
                pendingVerb_ = 0;
            } else if (inSubnegotiation_) {
                if (afterIac_) inSubnegotiation_ = byte != Se;
                afterIac_ = !afterIac_ && byte == Iac;
            } else if (afterIac_) {
                afterIac_ = false;
                if (byte == Iac) data += c;
                if (byte >= Will && byte <= Dont) pendingVerb_ = byte;
                if (byte == Sb) inSubnegotiation_ = true;
            } else if (byte == Iac) {
                afterIac_ = true;
            } else {
                data += c;
            }
        }
        return data;
    }

    // Whether, and how often, the door sent this negotiation.
    bool heard(unsigned char verb, unsigned char option) const { return heard_.count({verb, option}) > 0; }
    size_t timesHeard(unsigned char verb, unsigned char option) const { return heard_.count({verb, option}); }

private:
    static std::string command(unsigned char verb, unsigned char option) {
        return {char(Iac), char(verb), char(option)};
    }

    // The client wants BINARY, SGA and the door's ECHO, and
    // confirms nothing twice; it refuses whatever else the door wants.
    void answer(unsigned char verb, unsigned char option, std::string& answers) {
        heard_.insert({verb, option});
        const bool wanted = option == Binary || option == Sga || (option == Echo && verb == Will);
        auto& agreed = (verb == Will || verb == Wont) ? doorDoes_ : clientDoes_;
        if (verb == Will || verb == Do) {
            if (wanted && agreed.insert(option).second) {
                // An answer is owed only when it was not asked for already.
                if (!askedByClient(verb, option)) answers += command(verb == Will ? Do : Will, option);
            } else if (!wanted) {
                answers += command(verb == Will ? Dont : Wont, option);
            }
        } else {
            agreed.erase(option);
        }
    }
    // The door's WILL answers the client's DO, and its DO the client's WILL.
    bool askedByClient(unsigned char verb, unsigned char option) const {
        return asked_.count({verb == Will ? Do : Will, option}) > 0;
    }

    bool afterIac_ = false;
    bool inSubnegotiation_ = false;
    unsigned char pendingVerb_ = 0;
    std::set<int> doorDoes_;
    std::set<int> clientDoes_;
    std::multiset<std::pair<int, int>> heard_;
    std::set<std::pair<int, int>> asked_;
};

}  // namespace e2e
