#pragma once
// The caller's bytes on their way to rz, and rz's on their way back, with
// the frames that matter taken out and acted on (dsz/receive_batch.h):
//  - a ZFILE is held from rz until its file is decided: refused (the
//    driver answers ZSKIP itself, so that the sender keeps the file and
//    goes on with the next), resumed from a piece held of it (first the
//    driver asks the sender for the CRC of the piece's bytes with a ZCRC
//    header of its own, and takes the answer out of the stream), or taken
//    from its first byte;
//  - rz's answer to a file's end (ZRINIT after ZEOF) is held until the file
//    is in the folder;
//  - rz's ZRPOS tells where a file's data begins, its ZSKIP that it refused
//    one, its ZFIN that the batch is over.
// Everything else, the data above all, goes through in whole runs. Nothing
// here reads or writes: the caller hands the bytes in and sends what comes
// out.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "dsz/receive_batch.h"
#include "dsz_common/zmodem_frames.h"

namespace dsz {

class ReceiveRelay {
public:
    using Clock = std::chrono::steady_clock;

    // `crcWait`: how long a sender is given to answer the CRC request.
    ReceiveRelay(ReceiveBatch& batch, Clock::duration crcWait);

    // The caller's bytes: what is for rz goes to `toRz`, the driver's own
    // answers to `toLine`.
    void fromLine(std::string_view bytes, std::string& toRz, std::string& toLine, Clock::time_point now);
    // rz's bytes: what is for the caller goes to `toLine`.
    void fromRz(std::string_view bytes, std::string& toLine);
    // A held offer waits for the sender's CRC until then.
    std::optional<Clock::time_point> waitsUntil() const { return crcDeadline_; }
    // That time has passed without an answer: the offer goes on to rz.
    void waitedOut(std::string& toRz);

    // rz has answered the sender's end of the batch.
    bool batchEnded() const { return batchEnded_; }
    // A finished file could not be taken: the caller has been sent the
    // cancel, and rz is to be stopped.
    bool cancelled() const { return cancelled_; }

private:
    void senderFrame(const tolvex::zmodem::Frame& frame, std::string& toRz, std::string& toLine,
                     Clock::time_point now);
    void rzFrame(const tolvex::zmodem::Frame& frame, std::string& toLine);
    void release(std::string& toRz);

    ReceiveBatch& batch_;
    Clock::duration crcWait_;
    tolvex::zmodem::StreamFollower sender_;
    tolvex::zmodem::StreamFollower rz_;
    std::optional<tolvex::zmodem::Frame> held_;  // a ZFILE awaiting the sender's CRC
    std::string heldAfter_;                      // what came after it meanwhile
    std::optional<Clock::time_point> crcDeadline_;
    bool eofSeen_ = false;
    bool batchEnded_ = false;
    bool cancelled_ = false;
};

// ZMODEM's abort: eight CAN and as many backspaces.
inline constexpr std::string_view transferAbort = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";

}  // namespace dsz
