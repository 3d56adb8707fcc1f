#pragma once
// What the protocol driver writes on its standard error while it runs, taken
// apart: progress lines (dsz_common/driver_progress.h) become the transfer's
// progress, every other line is one of the driver's messages, with its
// control bytes made visible as in drop-file text, so that nothing the
// caller chose (a file's name, say) can work the sysop's terminal or a log
// reader's. Lines are as dsz_common/message_lines.h takes them: the pieces of
// a line split over two reads are joined, and a line left without its end
// for a moment is a line of its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dsz_common/driver_progress.h"
#include "dsz_common/message_lines.h"

namespace tolvex {

class DriverOutput {
public:
    // True when the transfer moved: a file done or a new file, bytes beyond
    // the furthest the driver had told for the file, or its first report.
    // A new rate alone is no movement, and neither is a driver going back
    // over bytes it had (its retries). `now` is the door's monotonic count.
    bool take(std::string_view bytes, MessageLines::Time now);
    // Takes a line left without its end once it has waited long enough, at
    // the time due() tells; true when it moved the transfer, as above.
    bool takeWhenDue(MessageLines::Time now);
    MessageLines::Time due() const { return lines_.due(); }
    // Takes a last line that ends without a line end.
    void finish();

    const TransferProgress& progress() const { return progress_; }
    // The driver has told its progress at least once: from then on a
    // transfer that does not move can be told from one that says nothing.
    bool reportsProgress() const { return reported_; }
    // Held to a bounded number, the last ones kept.
    const std::vector<std::string>& messages() const { return messages_; }

private:
    bool takeLine(std::string_view line);

    MessageLines lines_;
    TransferProgress progress_;
    int64_t furthest_ = 0;  // bytes of the current file
    bool reported_ = false;
    std::vector<std::string> messages_;
};

}  // namespace tolvex
