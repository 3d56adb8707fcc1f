/*
 * Turns a transfer's standing into one tagged text line and reads such a line back. The three
 * numbers come before the name and each ends at a blank, so the name can take the whole rest of
 * the line, blanks included.
 */
#include "dsz_common/driver_progress.h"

#include <charconv>

#include "platform/visible_controls.h"

namespace tolvex {

namespace {

constexpr std::string_view tag = "#progress ";

// The next blank-ended number of `rest`, taken off it.
std::optional<int64_t> takeNumber(std::string_view& rest) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // A number too large for int64_t, a negative one or one with no blank after it is refused: "12
    // x" gives 12 and leaves "x", while "12" alone gives nothing.
    if (error != std::errc{} || value < 0 || end == rest.data() + rest.size() || *end != ' ') return std::nullopt;
    rest.remove_prefix(size_t(end - rest.data()) + 1);
    return value;
}

}  // namespace

std::string formatProgressLine(const TransferProgress& p) {
    return std::string(tag) + std::to_string(p.filesDone) + " " + std::to_string(p.bytes) + " " +
           std::to_string(p.charactersPerSecond) + " " + platform::withVisibleControls(p.file);
}

std::optional<TransferProgress> parseProgressLine(std::string_view line) {
    if (!line.starts_with(tag)) return std::nullopt;
    line.remove_prefix(tag.size());
    TransferProgress p;
    const auto files = takeNumber(line);
    // A failed number keeps the later ones from being tried, so an empty `rate` stands for a
    // failure of any of the three.
    const auto bytes = files ? takeNumber(line) : std::nullopt;
    const auto rate = bytes ? takeNumber(line) : std::nullopt;
    if (!rate) return std::nullopt;
    p.filesDone = *files;
    p.bytes = *bytes;
    p.charactersPerSecond = *rate;
    p.file = platform::withVisibleControls(line);
    return p;
}

}  // namespace tolvex
