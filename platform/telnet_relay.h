#pragma once
// The protocol driver knows nothing of telnet, so while it runs on a telnet
// line it gets one end of a socket pair, and a thread of the door carries
// the bytes between the other end and the caller, with the escaping done
// on the way: 0xFF doubled towards the caller, telnet taken out of what
// comes back, negotiations answered. The thread waits in the kernel for
// whichever side can move, and holds at most a bounded amount each way
// (answers owed to the caller included), so a slow side slows the other
// instead of filling memory.
#include <string>
#include <thread>

#include "platform/telnet_codec.h"

namespace platform {

class TelnetRelay {
public:
    // `in` and `out` are the caller's line (often the same descriptor); they
    // are non-blocking while the relay runs and get their flags back after.
    TelnetRelay(int in, int out, TelnetCodec& codec);
    ~TelnetRelay();
    TelnetRelay(const TelnetRelay&) = delete;
    TelnetRelay& operator=(const TelnetRelay&) = delete;

    // The program's standard input and output; -1 when the socket pair could
    // not be made.
    int programEnd() const { return programEnd_; }
    // Once the program has ended: its last bytes go to the caller, then the
    // relay stops. False when the caller's line was lost on the way.
    bool finish();

private:
    void run();
    void relay();
    bool readLine();
    bool readProgram();
    bool writeOut(int fd, std::string& pending);

    int in_;
    int out_;
    TelnetCodec& codec_;
    int inFlags_ = 0;
    int outFlags_ = 0;
    int relayEnd_ = -1;
    int programEnd_ = -1;
    int stop_ = -1;
    bool lineOpen_ = true;
    bool programOpen_ = true;
    std::string toProgram_;
    std::string toLine_;
    std::thread thread_;
};

}  // namespace platform
