#pragma once
// How the protocol driver tells the door, on its standard error, how a
// transfer stands, in lines of their own among its messages:
//   #progress 2 123456 5432 714b010A.su0
// files done, bytes of the current file so far, characters per second, the
// current file's name (its control bytes made visible). dsz writes them a
// few times a second at most; the door shows them on the sysop's status
// rows and takes them as the sign that the transfer moves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

struct TransferProgress {
    int64_t filesDone = 0;
    int64_t bytes = 0;
    int64_t charactersPerSecond = 0;
    std::string file;

    bool operator==(const TransferProgress&) const = default;
};

// The line, without its line end.
std::string formatProgressLine(const TransferProgress& progress);
// Nothing for a line that is no progress line.
std::optional<TransferProgress> parseProgressLine(std::string_view line);

}  // namespace tolvex
