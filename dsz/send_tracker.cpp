/*
 * Turns the receiver's ZMODEM headers into one SentFile for each OfferedFile, kept at the same
 * index. fromReceiver() feeds the bytes to a cancel counter and to a frame follower, whose headers
 * begin and end the file under way; look() fills in the sender's read position in between.
 * started() comes first, because open files are looked up by the sender's pid. ended() settles
 * whatever did not finish.
 */
#include "dsz/send_tracker.h"

#include <algorithm>

namespace dsz {

namespace zmodem = tolvex::zmodem;

namespace {

// Inode numbers repeat across devices, so both must match.
bool isOpen(const std::vector<platform::OpenFile>& open, const OfferedFile& file) {
    return std::any_of(open.begin(), open.end(), [&](const platform::OpenFile& f) {
        return f.device == file.device && f.inode == file.inode;
    });
}

}  // namespace

// offered_ is declared before sent_ and so is already filled when its size is taken here.
SendTracker::SendTracker(std::vector<OfferedFile> offered, platform::OpenFiles& openFiles)
    : offered_(std::move(offered)), sent_(offered_.size()), openFiles_(openFiles) {}

void SendTracker::started(pid_t sender) { sender_ = sender; }

void SendTracker::fromReceiver(std::string_view bytes, int64_t nowMs) {
    const bool wasCancelled = cancelled_;
    countCancels(bytes);
    receiver_.take(bytes, [](std::string_view) {}, [&](const zmodem::Frame& frame) { take(frame.header, nowMs); });
    // The sender ends once it reads the cancel, which it has not yet: how
    // far it came is looked at while it is still there.
    if (cancelled_ && !wasCancelled) look();
}

// Five CAN in a row, which the receiver sends to cancel the batch.
void SendTracker::countCancels(std::string_view bytes) {
    constexpr char can = 0x18;
    for (const char c : bytes) {
        // The count lives across calls, so a run split as 3 and 2 still cancels; any other byte
        // starts it again.
        cans_ = c == can ? cans_ + 1 : 0;
        if (cans_ >= 5) cancelled_ = true;
    }
}

void SendTracker::take(const zmodem::Header& header, int64_t nowMs) {
    if (header.type == zmodem::zabort || header.type == zmodem::zferr) {
        cancelled_ = true;
        return;
    }
    if (underWay_) {
        SentFile& file = sent_[*underWay_];
        if (header.type == zmodem::zrpos) {
            ++file.errors;
        } else if (header.type == zmodem::zrinit || header.type == zmodem::zskip) {
            file.state = header.type == zmodem::zrinit ? SentFile::State::whole : SentFile::State::skipped;
            file.endedMs = nowMs;
            // The last look may lag behind, say at 16384 of 20000 bytes, so a whole file gets its
            // full size.
            if (file.state == SentFile::State::whole) file.reached = offered_[*underWay_].size;
            underWay_.reset();
        }
        return;
    }
    // With no file under way, a ZRINIT is about none.
    if (header.type != zmodem::zrpos && header.type != zmodem::zskip) return;
    const std::optional<size_t> next = nextFile();
    if (!next) return;
    SentFile& file = sent_[*next];
    file.beganMs = nowMs;
    last_ = next;
    if (header.type == zmodem::zskip) {
        file.state = SentFile::State::skipped;
        file.endedMs = nowMs;
        return;
    }
    file.state = SentFile::State::underWay;
    // An offset past the end counts as the size: 1000 of 20000 stays 1000, 30000 becomes 20000.
    file.resumedFrom = std::min<int64_t>(header.number(), offered_[*next].size);
    file.reached = file.resumedFrom;
    underWay_ = next;
}

std::optional<size_t> SendTracker::nextFile() {
    const std::vector<platform::OpenFile> open = openFiles_.of(sender_);
    // A finished file can still be open in the sender, so only waiting ones qualify.
    for (size_t i = 0; i < sent_.size(); ++i) {
        if (sent_[i].state == SentFile::State::waiting && isOpen(open, offered_[i])) return i;
    }
    // Files before the last one begun were passed over and are not guessed at.
    for (size_t i = last_ ? *last_ + 1 : 0; i < sent_.size(); ++i) {
        if (sent_[i].state == SentFile::State::waiting) return i;
    }
    return std::nullopt;
}

void SendTracker::look() {
    if (!underWay_) return;
    const OfferedFile& offered = offered_[*underWay_];
    for (const platform::OpenFile& f : openFiles_.of(sender_)) {
        if (f.device == offered.device && f.inode == offered.inode) {
            sent_[*underWay_].reached = std::clamp<int64_t>(f.position, 0, offered.size);
        }
    }
}

void SendTracker::ended(int64_t nowMs, const std::string& reason) {
    for (SentFile& file : sent_) {
        if (file.state == SentFile::State::underWay) {
            file.state = SentFile::State::cut;
            file.endedMs = nowMs;
        }
        // A waiting file keeps its state and gets only the reason.
        if (file.state == SentFile::State::cut || file.state == SentFile::State::waiting) {
            file.reason = cancelled_ ? receiverCancelled : reason;
        }
    }
    underWay_.reset();
}

tolvex::TransferProgress SendTracker::progress() const {
    tolvex::TransferProgress p;
    p.filesDone = std::count_if(sent_.begin(), sent_.end(),
                                [](const SentFile& f) { return f.state == SentFile::State::whole; });
    // last_ outlives underWay_, so the last file still shows between files.
    if (last_) {
        p.file = offered_[*last_].name;
        p.bytes = sent_[*last_].reached;
    }
    return p;
}

}  // namespace dsz
