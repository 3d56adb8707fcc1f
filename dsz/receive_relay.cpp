/*
 * Runs the bytes of each direction through a frame follower of its own and lets ReceiveBatch
 * decide what becomes of each file offered. One offer at a time can be parked in held_, with what
 * follows it in heldAfter_, until the sender's next frame or waitedOut() lets both go. While it is
 * parked, nothing from rz reaches the line. eofSeen_ links the two directions: after the sender's
 * ZEOF, rz's next ZRINIT means a finished file.
 */
#include "dsz/receive_relay.h"

namespace dsz {

namespace zm = tolvex::zmodem;

ReceiveRelay::ReceiveRelay(ReceiveBatch& batch, Clock::duration crcWait) : batch_(batch), crcWait_(crcWait) {}

void ReceiveRelay::fromLine(std::string_view bytes, std::string& toRz, std::string& toLine, Clock::time_point now) {
    // held_ is tested for each run, so bytes behind a ZFILE in the same call already queue up
    // after it.
    sender_.take(
        bytes, [&](std::string_view run) { (held_ ? heldAfter_ : toRz).append(run); },
        [&](const zm::Frame& frame) { senderFrame(frame, toRz, toLine, now); });
}

void ReceiveRelay::release(std::string& toRz) {
    toRz += held_->raw;
    toRz += heldAfter_;
    held_.reset();
    heldAfter_.clear();
    crcDeadline_.reset();
}

void ReceiveRelay::waitedOut(std::string& toRz) {
    if (!held_) return;
    batch_.crcAnswered(std::nullopt);
    release(toRz);
}

void ReceiveRelay::senderFrame(const zm::Frame& frame, std::string& toRz, std::string& toLine, Clock::time_point now) {
    if (held_) {
        // The answer to the driver's own question is not rz's to see; any
        // other frame says that none will come.
        const bool answer = frame.header.type == zm::zcrc;
        batch_.crcAnswered(answer ? std::optional<uint32_t>(frame.header.number()) : std::nullopt);
        // The parked ZFILE must reach rz before the frame that ended the wait, which is then
        // handled as usual below.
        release(toRz);
        if (answer) return;
    }
    switch (frame.header.type) {
        case zm::zfile: {
            const ReceiveBatch::Offered offered = batch_.offered(zm::parseFileOffer(frame.subpacket));
            if (offered.answer == ReceiveBatch::Answer::refuse) {
                toLine += zm::hexHeader(zm::zskip, 0);
                return;
            }
            eofSeen_ = false;
            if (offered.answer == ReceiveBatch::Answer::askCrc) {
                held_ = frame;
                crcDeadline_ = now + crcWait_;
                toLine += zm::hexHeader(zm::zcrc, offered.crcLength);
                return;
            }
            break;
        }
        case zm::zeof: eofSeen_ = true; break;
        case zm::zdata: eofSeen_ = false; break;
        default: break;
    }
    toRz += frame.raw;
}

void ReceiveRelay::fromRz(std::string_view bytes, std::string& toLine) {
    // While an offer is held, rz only repeats its readiness, which the
    // sender would take for a request to offer its file again.
    rz_.take(
        bytes, [&](std::string_view run) { if (!held_ && !cancelled_) toLine.append(run); },
        [&](const zm::Frame& frame) { if (!held_ && !cancelled_) rzFrame(frame, toLine); });
}

void ReceiveRelay::rzFrame(const zm::Frame& frame, std::string& toLine) {
    switch (frame.header.type) {
        case zm::zrpos:
            // rz wants data again, so a ZRINIT finishes the file only after another ZEOF.
            eofSeen_ = false;
            batch_.rzBegan(frame.header.number());
            break;
        case zm::zskip: batch_.rzSkipped(); break;
        case zm::zrinit:
            // Without a ZEOF before it, a ZRINIT only tells readiness and passes through.
            if (!eofSeen_) break;
            eofSeen_ = false;
            if (!batch_.rzFinished()) {
                cancelled_ = true;
                // The abort takes the place of the ZRINIT, which would tell the sender that its
                // file was accepted.
                toLine += transferAbort;
                return;
            }
            break;
        case zm::zfin: batchEnded_ = true; break;
        default: break;
    }
    toLine += frame.raw;
}

}  // namespace dsz
