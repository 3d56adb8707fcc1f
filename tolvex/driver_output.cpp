/*
 * Sorts the driver's lines into progress and messages: lines_ joins the pieces, and takeLine
 * handles each finished line and tells whether the transfer moved.
 */
#include "tolvex/driver_output.h"

#include <algorithm>

#include "session/text.h"

namespace tolvex {

namespace {

constexpr size_t messagesKept = 200;

}  // namespace

bool DriverOutput::take(std::string_view bytes, MessageLines::Time now) {
    bool changed = false;
    // takeLine stands before the ||, so later lines are still taken once one has moved the
    // transfer.
    lines_.take(bytes, now, [&](std::string_view line) { changed = takeLine(line) || changed; });
    return changed;
}

bool DriverOutput::takeWhenDue(MessageLines::Time now) {
    bool changed = false;
    lines_.takeWhenDue(now, [&](std::string_view line) { changed = takeLine(line); });
    return changed;
}

void DriverOutput::finish() {
    lines_.finish([&](std::string_view line) { takeLine(line); });
}

bool DriverOutput::takeLine(std::string_view line) {
    if (const std::optional<TransferProgress> progress = parseProgressLine(line)) {
        const bool newFile = progress->file != progress_.file || progress->filesDone != progress_.filesDone;
        if (newFile) furthest_ = 0;
        // After 16384 bytes, a report of 12288 leaves furthest_ at 16384, so climbing back to
        // 16384 is no movement.
        const bool moved = !reported_ || newFile || progress->bytes > furthest_;
        furthest_ = std::max(furthest_, progress->bytes);
        progress_ = *progress;
        reported_ = true;
        return moved;
    }
    if (messages_.size() == messagesKept) messages_.erase(messages_.begin());
    messages_.push_back(vantry::withVisibleControls(line));
    return false;
}

}  // namespace tolvex
