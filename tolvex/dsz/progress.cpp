/*
 * Turns lrzsz's raw output into progress lines and messages on standard error. take cuts the bytes
 * into lines, and takeLine sorts each into a file's start, a byte count or a message. A new file,
 * or one whose count reaches its size, is told at once; other progress only sets pending_, and the
 * caller's loop uses due and sayWhenDue to space it by the interval. finish comes last, as it
 * takes the unended line and tells what still waits.
 */
#include "tolvex/dsz/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/visible_controls.h"

namespace dsz {

namespace {

constexpr auto interval = std::chrono::milliseconds(250);
// Bytes past this length are dropped until the line ends, so partial_ cannot grow without bound.
constexpr size_t longestLine = 1024;

constexpr std::string_view startWords[] = {"Sending: ", "Receiving: "};
constexpr std::string_view countWords[] = {"Bytes Sent:", "Bytes received:"};

// The number after the blanks at the start of `text`, taken off it.
int64_t takeNumber(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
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

}  // namespace

ProgressReport::ProgressReport() { sayProgress(); }

void ProgressReport::take(std::string_view bytes) {
    for (char c : bytes) {
        // Either character ends a line, so counts redrawn after a bare CR are seen singly; the
        // empty line between CR and LF is dropped by takeLine.
        if (c == '\n' || c == '\r') {
            takeLine(partial_);
            partial_.clear();
        } else if (partial_.size() < longestLine) {
            partial_ += c;
        }
    }
}

void ProgressReport::takeLine(std::string_view line) {
    line = trimmedEnd(line);
    if (line.empty()) return;
    for (std::string_view words : startWords) {
        if (!line.starts_with(words)) continue;
        progress_.file = std::string(line.substr(words.size()));
        progress_.bytes = 0;
        fileSize_ = -1;
        fileDone_ = false;
        sayProgress();
        return;
    }
    for (std::string_view words : countWords) {
        if (!line.starts_with(words)) continue;
        std::string_view rest = line.substr(words.size());
        // From "Bytes Sent: 1024/30000 BPS:960" come 1024 here, 30000 as the size and 960 as the
        // rate. An unreadable count is -1 and leaves the earlier one standing.
        const int64_t bytes = takeNumber(rest);
        if (rest.starts_with("/")) {
            rest.remove_prefix(1);
            fileSize_ = takeNumber(rest);
        }
        if (const size_t rate = rest.find("BPS:"); rate != std::string_view::npos) {
            rest.remove_prefix(rate + 4);
            progress_.charactersPerSecond = std::max<int64_t>(0, takeNumber(rest));
        }
        if (bytes >= 0) progress_.bytes = bytes;
        // fileDone_ keeps a repeated count at full size from raising filesDone twice; with no size
        // known, the file is not counted here.
        if (!fileDone_ && fileSize_ >= 0 && progress_.bytes >= fileSize_) {
            fileDone_ = true;
            ++progress_.filesDone;
            sayProgress();
        } else {
            pending_ = true;
        }
        return;
    }
    say(platform::withVisibleControls(line));
}

void ProgressReport::stored(const std::string& file, int64_t bytes, int64_t filesBefore) {
    if (file == progress_.file && bytes <= progress_.bytes && filesBefore <= progress_.filesDone) return;
    const bool newFile = file != progress_.file;
    // rz tells no rate: it is the file's growth since it was first seen.
    const Clock::time_point now = Clock::now();
    if (newFile) {
        seenAt_ = now;
        bytesWhenSeen_ = bytes;
    } else if (now - seenAt_ >= std::chrono::milliseconds(500)) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - seenAt_).count();
        progress_.charactersPerSecond = std::max<int64_t>(0, bytes - bytesWhenSeen_) * 1000 / ms;
    }
    progress_.file = file;
    progress_.bytes = bytes;
    progress_.filesDone = std::max(progress_.filesDone, filesBefore);
    if (newFile) {
        sayProgress();
    } else {
        pending_ = true;
    }
}

void ProgressReport::say(const std::string& line) {
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = write(STDERR_FILENO, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        // A failed write gives up the rest of the line, and the transfer goes on.
        if (n <= 0) return;
        sent += size_t(n);
    }
}

void ProgressReport::sayProgress() {
    say(tolvex::formatProgressLine(progress_));
    pending_ = false;
    saidAt_ = Clock::now();
}

ProgressReport::Clock::time_point ProgressReport::due() const {
    return pending_ ? saidAt_ + interval : Clock::time_point::max();
}

void ProgressReport::sayWhenDue() {
    if (pending_ && Clock::now() >= due()) sayProgress();
}

void ProgressReport::finish() {
    takeLine(partial_);
    partial_.clear();
    if (pending_) sayProgress();
}

}  // namespace dsz
