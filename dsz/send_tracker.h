#pragma once
// How each file of a send goes, learnt from what the receiver tells the
// sender on its way through this program, and from how far the sender has
// read each file: a file begins with the receiver's ZRPOS after its ZFILE
// (at an offset other than 0 when the receiver resumes a file it holds in
// part), is skipped with a ZSKIP, and ends whole with the receiver's ZRINIT
// after its ZEOF. Which file a ZRPOS or a ZSKIP is about is the one the
// sender holds open then (it opens each in turn), else the next in order.
// For a file cut off, how far the sender had read it is what it had sent.
// Times are milliseconds since 1970, as the transfer log keeps them.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/open_files.h"
#include "dsz_common/driver_progress.h"
#include "dsz_common/zmodem_frames.h"

namespace dsz {

struct OfferedFile {
    std::string name;  // as the receiver is told it
    int64_t size = 0;
    uint64_t device = 0;  // the file the sender opens
    uint64_t inode = 0;
};

struct SentFile {
    enum class State { waiting, underWay, whole, skipped, cut };
    State state = State::waiting;
    int64_t beganMs = 0;
    int64_t endedMs = 0;
    int64_t resumedFrom = 0;  // the offset the receiver first asked for
    int64_t reached = 0;    // how far the sender had read it, at most its size
    int64_t errors = 0;     // times the receiver asked again for data it lacked
    std::string reason;     // why it did not go whole, when it did not
};

// Why a send ended early, for its files under way or not reached, where the
// receiver cancelled it (the transfer log's reason word).
inline constexpr const char* receiverCancelled = "cancelled";

class SendTracker {
public:
    SendTracker(std::vector<OfferedFile> offered, platform::OpenFiles& openFiles);

    // The sender runs as `sender`.
    void started(pid_t sender);
    // The receiver's bytes, on their way to the sender at `nowMs`.
    void fromReceiver(std::string_view bytes, int64_t nowMs);
    // Looks at how far the sender has read the file under way.
    void look();
    // The sender has ended at `nowMs`; a file under way was cut off, and one
    // not reached was not sent, for `reason` (unless the receiver cancelled).
    void ended(int64_t nowMs, const std::string& reason);

    const std::vector<SentFile>& files() const { return sent_; }
    // The transfer as the status rows show it.
    tolvex::TransferProgress progress() const;

private:
    void take(const tolvex::zmodem::Header& header, int64_t nowMs);
    void countCancels(std::string_view bytes);
    // The next file the sender takes up: the one it holds open, else the one
    // after the last begun.
    std::optional<size_t> nextFile();

    std::vector<OfferedFile> offered_;
    std::vector<SentFile> sent_;
    platform::OpenFiles& openFiles_;
    pid_t sender_ = -1;
    tolvex::zmodem::StreamFollower receiver_;
    int cans_ = 0;  // CAN in a row
    std::optional<size_t> underWay_;
    std::optional<size_t> last_;  // the file under way or the last one that was
    bool cancelled_ = false;
};

}  // namespace dsz
