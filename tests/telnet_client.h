#pragma once
// The caller's side of a telnet connection, as a terminal program speaks
// it: written for the tests on their own, after RFC 854, 855 and 856, so
// that the door's telnet is checked against a separate reading of the
// protocol. It opens with the negotiations clients usually send, agrees to
// Binary and to the door echoing, and refuses everything else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

namespace e2e {

// Both ends of a TCP connection on loopback: the BBS's, which the door
// gets, and the caller's.
struct LoopbackConnection {
    int bbs = -1;
    int caller = -1;
    LoopbackConnection() {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener, 1), 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        bbs = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
    }
    ~LoopbackConnection() {
        close(bbs);
        close(caller);
    }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;
};

class TelnetClient {
public:
    static constexpr unsigned char Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
    static constexpr unsigned char Binary = 0, Echo = 1, Sga = 3, Ttype = 24, Naws = 31;

    // What a client sends as it connects. Like many, it leaves Binary for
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
        for (char c : bytes) {
            out += c;
            if (static_cast<unsigned char>(c) == Iac) out += c;
        }
        return out;
    }

    // What came from the door: its bytes, with the answers owed appended
    // to `answers`.
    std::string receive(const std::string& wire, std::string& answers) {
        std::string data;
        for (char c : wire) {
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

    // Whether the door sent this negotiation.
    bool heard(unsigned char verb, unsigned char option) const { return heard_.count({verb, option}) > 0; }

private:
    static std::string command(unsigned char verb, unsigned char option) {
        return {char(Iac), char(verb), char(option)};
    }

    // The client asked for Binary, Sga and the door's Echo itself, and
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
    // The door's Will answers the client's Do, and its Do the client's Will.
    bool askedByClient(unsigned char verb, unsigned char option) const {
        return asked_.count({verb == Will ? Do : Will, option}) > 0;
    }

    bool afterIac_ = false;
    bool inSubnegotiation_ = false;
    unsigned char pendingVerb_ = 0;
    std::set<int> doorDoes_;
    std::set<int> clientDoes_;
    std::set<std::pair<int, int>> heard_;
    std::set<std::pair<int, int>> asked_;
};

}  // namespace e2e
