#pragma once
// What lrzsz says on its standard error, passed on for the BBS: its
// progress ("Sending: NAME", "Bytes Sent: 1024/30000 BPS:...", and the same
// for receiving), and what this driver learns of a transfer by other ways,
// become progress lines in the door's form (dsz_common/driver_progress.h), a few
// times a second at most; every other line goes on as a message with its
// control bytes made visible, so that no name a caller chose reaches a
// terminal as commands. The rate is always this driver's own: the bytes of
// the file under way since it was first told, over the time since then.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "dsz_common/driver_progress.h"
#include "dsz_common/message_lines.h"

namespace dsz {

class ProgressReport {
public:
    using Clock = std::chrono::steady_clock;
    using Say = std::function<void(const std::string& line)>;

    // The transfer has begun and nothing has moved yet. Lines go to `say`
    // (without their line end), standard error unless a test says else;
    // `now` reads the clock.
    explicit ProgressReport(Say say = {}, std::function<Clock::time_point()> now = Clock::now);
    // lrzsz's next bytes.
    void take(std::string_view bytes);
    // What is held back so far (progress, a message left without its line
    // end), once it is due.
    void sayWhenDue();
    // When sayWhenDue next has something to say; Clock::time_point::max()
    // when nothing waits.
    Clock::time_point due() const;
    // How far the transfer has come, as this driver learnt it: the file under
    // way, its bytes so far (never fewer than told before), and how many
    // files are done.
    void reached(const std::string& file, int64_t bytes, int64_t filesDone);
    // lrzsz has ended: whatever is left.
    void finish();

private:
    void takeLine(std::string_view line);
    void newFile(const std::string& file, int64_t bytes);
    void moveTo(int64_t bytes);
    void takeRate();
    void sayProgress();
    tolvex::MessageLines::Time sinceStart() const;

    Say say_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    tolvex::MessageLines lines_;
    tolvex::TransferProgress progress_;
    int64_t fileSize_ = -1;
    bool fileDone_ = false;
    bool pending_ = false;
    Clock::time_point saidAt_{};
    // Where the rate of the file under way counts from.
    Clock::time_point fileSeenAt_{};
    int64_t fileSeenBytes_ = 0;
};

}  // namespace dsz
