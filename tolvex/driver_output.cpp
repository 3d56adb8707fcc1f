#include "tolvex/driver_output.h"

#include <algorithm>

#include "vantry/text.h"

namespace tolvex {

namespace {

// A line longer than this is cut: no driver message needs more, and a driver
// that never ends a line must not fill the door's memory.
constexpr size_t longestLine = 1024;
constexpr size_t messagesKept = 200;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

bool DriverOutput::take(std::string_view bytes) {
    bool changed = false;
    for (char c : bytes) {
        if (isLineEnd(c)) {
            changed = takeLine(partial_) || changed;
            partial_.clear();
        } else if (partial_.size() < longestLine) {
            partial_ += c;
        }
    }
    return changed;
}

void DriverOutput::finish() {
    takeLine(partial_);
    partial_.clear();
}

bool DriverOutput::takeLine(std::string_view line) {
    if (line.empty()) return false;
    if (const std::optional<TransferProgress> progress = parseProgressLine(line)) {
        const bool newFile = progress->file != progress_.file || progress->filesDone != progress_.filesDone;
        if (newFile) furthest_ = 0;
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
