#pragma once
// What lrzsz says on its standard error, passed on for the BBS: its
// progress ("Sending: NAME", "Bytes Sent: 1024/30000 BPS:...", and the same
// for receiving) becomes progress lines in the door's form
// (tolvex/driver_progress.h), a few times a second at most; every other line
// goes on as a message with its control bytes made visible, so that no name
// a caller chose reaches a terminal as commands.
#include <chrono>
#include <string>
#include <string_view>

#include "tolvex/driver_progress.h"

namespace dsz {

class ProgressReport {
public:
    using Clock = std::chrono::steady_clock;

    // The transfer has begun and nothing has moved yet.
    ProgressReport();
    // lrzsz's next bytes; what is to be said goes to standard error.
    void take(std::string_view bytes);
    // The progress held back so far, once it is due.
    void sayWhenDue();
    // When sayWhenDue next has something to say; Clock::time_point::max()
    // when nothing waits.
    Clock::time_point due() const;
    // What a receive has stored so far: the file growing last, its bytes,
    // and the files before it, which are whole.
    void stored(const std::string& file, int64_t bytes, int64_t filesBefore);
    // lrzsz has ended: whatever is left.
    void finish();

private:
    void takeLine(std::string_view line);
    void say(const std::string& line);
    void sayProgress();

    std::string partial_;
    tolvex::TransferProgress progress_;
    int64_t fileSize_ = -1;
    bool fileDone_ = false;
    bool pending_ = false;
    Clock::time_point saidAt_{};
    Clock::time_point seenAt_{};  // a received file, when first seen growing
    int64_t bytesWhenSeen_ = 0;
};

}  // namespace dsz
