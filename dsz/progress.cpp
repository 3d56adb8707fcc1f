/*
 * Merges two sources, the text lrzsz writes and the counts handed to reached, into one progress
 * record and the lines told from it. Bytes given to take come back from lines_ as lines for
 * takeLine, which updates the record or passes the line on as a message. A new file or a higher
 * count of finished files is told at once; byte counts and rates only set pending_. The caller
 * waits until due, calls sayWhenDue, and calls finish last. Nothing here locks, so one thread at a
 * time may use a report.
 */
#include "dsz/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/visible_controls.h"

namespace dsz {

namespace {

constexpr auto interval = std::chrono::milliseconds(250);

constexpr std::string_view startWords[] = {"Sending: ", "Receiving: "};
constexpr std::string_view countWords[] = {"Bytes Sent:", "Bytes received:"};

// The number after the blanks at the start of `text`, taken off it.
int64_t takeNumber(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Stays -1 when no digits follow or the number overflows, so callers take a negative result as
    // unknown.
    int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) return -1;
    text.remove_prefix(size_t(end - text.data()));
    return value;
}

// `text` without the blanks at its end.
std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

void toStandardError(const std::string& line) {
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = write(STDERR_FILENO, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += size_t(n);
    }
}

}  // namespace

// start_ calls the member now_, so now_ must stay declared before it in the class.
ProgressReport::ProgressReport(Say say, std::function<Clock::time_point()> now)
    : say_(say ? std::move(say) : Say(toStandardError)), now_(std::move(now)), start_(now_()) {
    fileSeenAt_ = start_;
    sayProgress();
}

tolvex::MessageLines::Time ProgressReport::sinceStart() const {
    return std::chrono::duration_cast<tolvex::MessageLines::Time>(now_() - start_);
}

void ProgressReport::take(std::string_view bytes) {
    lines_.take(bytes, sinceStart(), [this](std::string_view line) { takeLine(line); });
}

void ProgressReport::takeLine(std::string_view line) {
    line = trimmedEnd(line);
    if (line.empty()) return;
    for (std::string_view words : startWords) {
        if (!line.starts_with(words)) continue;
        newFile(std::string(line.substr(words.size())), 0);
        fileSize_ = -1;
        fileDone_ = false;
        sayProgress();
        return;
    }
    for (std::string_view words : countWords) {
        if (!line.starts_with(words)) continue;
        std::string_view rest = line.substr(words.size());
        const int64_t bytes = takeNumber(rest);
        // "Bytes Sent: 1024/30000 BPS:" gives 1024 first, then 30000 from behind the slash.
        if (rest.starts_with("/")) {
            rest.remove_prefix(1);
            fileSize_ = takeNumber(rest);
        }
        if (bytes >= 0) moveTo(bytes);
        takeRate();
        // fileDone_ keeps a repeated final count from adding the file twice; a size of 0 still
        // counts, so an empty file is done at 0 bytes.
        if (!fileDone_ && fileSize_ >= 0 && progress_.bytes >= fileSize_) {
            fileDone_ = true;
            ++progress_.filesDone;
            sayProgress();
        }
        return;
    }
    say_(platform::withVisibleControls(line));
}

void ProgressReport::reached(const std::string& file, int64_t bytes, int64_t filesDone) {
    const bool otherFile = file != progress_.file;
    if (otherFile) newFile(file, bytes);
    // A lower count for the same file is ignored, but another file may start lower.
    if (otherFile || bytes > progress_.bytes) moveTo(bytes);
    takeRate();
    if (otherFile || filesDone > progress_.filesDone) {
        progress_.filesDone = std::max(progress_.filesDone, filesDone);
        sayProgress();
    }
}

void ProgressReport::newFile(const std::string& file, int64_t bytes) {
    progress_.file = file;
    progress_.bytes = bytes;
    progress_.charactersPerSecond = 0;
    fileSeenAt_ = now_();
    fileSeenBytes_ = bytes;
}

void ProgressReport::moveTo(int64_t bytes) {
    progress_.bytes = bytes;
    pending_ = true;
}

// The file's bytes since it was first told over the time since then, which
// falls while the transfer stands still. A rate over less than half a second
// tells little.
void ProgressReport::takeRate() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - fileSeenAt_).count();
    // This also keeps the division below from dividing by zero.
    if (elapsed < 500) return;
    // From 1000 bytes to 9000 in 2000 ms gives 8000 * 1000 / 2000 = 4000.
    const int64_t rate = std::max<int64_t>(0, (progress_.bytes - fileSeenBytes_) * 1000 / elapsed);
    if (rate == progress_.charactersPerSecond) return;
    progress_.charactersPerSecond = rate;
    pending_ = true;
}

void ProgressReport::sayProgress() {
    say_(tolvex::formatProgressLine(progress_));
    pending_ = false;
    saidAt_ = now_();
}

ProgressReport::Clock::time_point ProgressReport::due() const {
    Clock::time_point due = pending_ ? saidAt_ + interval : Clock::time_point::max();
    // lines_ counts time from start_; its max means nothing waits, and adding start_ to that would
    // overflow.
    if (lines_.due() != tolvex::MessageLines::Time::max()) due = std::min(due, start_ + lines_.due());
    return due;
}

void ProgressReport::sayWhenDue() {
    // Lines go first, as one may change the progress told next.
    lines_.takeWhenDue(sinceStart(), [this](std::string_view line) { takeLine(line); });
    if (pending_ && now_() >= saidAt_ + interval) sayProgress();
}

void ProgressReport::finish() {
    // A last line without its end can still set pending_, so this precedes the check.
    lines_.finish([this](std::string_view line) { takeLine(line); });
    if (pending_) sayProgress();
}

}  // namespace dsz
