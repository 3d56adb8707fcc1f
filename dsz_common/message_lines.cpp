/*
 * Gathers bytes into lines and hands each to the caller's function, whether a line end, the
 * waiting time or the end of the program closes it; all three go through end().
 */
#include "dsz_common/message_lines.h"

namespace tolvex {

namespace {

constexpr size_t longestLine = 1024;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

void MessageLines::take(std::string_view bytes, Time now, const Take& line) {
    for (const char c : bytes) {
        if (isLineEnd(c)) {
            // The line feed of a CR LF pair ends an empty line, which end() does not report.
            end(line);
        } else if (partial_.size() < longestLine) {
            partial_ += c;
        }
    }
    // Bytes cut from an overlong line count as well, so the wait starts afresh with them.
    if (!bytes.empty()) lastByte_ = now;
}

void MessageLines::takeWhenDue(Time now, const Take& line) {
    if (now >= due()) end(line);
}

MessageLines::Time MessageLines::due() const { return partial_.empty() ? Time::max() : lastByte_ + patience; }

void MessageLines::finish(const Take& line) { end(line); }

void MessageLines::end(const Take& line) {
    // Cleared first: the taker may take more.
    const std::string text = std::move(partial_);
    // A moved-from string has no promised content, so it is emptied explicitly.
    partial_.clear();
    if (!text.empty()) line(text);
}

}  // namespace tolvex
