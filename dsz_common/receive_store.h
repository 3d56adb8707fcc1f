#pragma once
// What a receive keeps for itself on IN's own file system, in the hidden
// folder IN/.tolvex (a folder, which no tosser takes for mail), shared by
// every node that receives into that IN:
//   lock                  the store's lock file: a record lock, held only for
//                         a moment at a time; nothing is ever written in it
//   history               the files received whole (dsz_common/receive_history.h)
//   pieces/NODE/ID.rec    the record of a piece of a file that was cut off
//   pieces/NODE/ID.data   and its bytes
// A piece record is one line of text:
//   piece 1 SIZE TIME LEFT NAME
// the size and time the sender announced (time in seconds since 1970), when
// the piece was left (milliseconds since 1970), then the name as the sender
// gave it, written as in the DSZLOG (%XX for control bytes, "%" and blanks).
// NODE is the calling node's number; ID is made from the name, so that a
// node has one piece of a name at most.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver_file_system.h"
#include "platform/environment.h"

namespace tolvex {

// The limits a receive keeps to, from the environment.
struct ReceiveLimits {
    uint64_t floorBytes = 2048 * 1024;  // TOLVEX_MINFREE (kilobytes): IN's file system keeps this much free
    int pieceDays = 7;                  // TOLVEX_PIECE_DAYS: pieces are kept this long (0: none kept)
    int historyDays = 14;               // TOLVEX_HISTORY_DAYS: the history holds this long (0: none)
};
ReceiveLimits receiveLimits(const platform::Environment& environment);

// TOLVEX_NODE, the calling node the door found in its account file, as a
// number; empty when it is not set or no node number (a driver run by other
// software then keeps no pieces and no history).
std::string callingNode(const platform::Environment& environment);

// What the sender announced of a file, from one node: what a piece and the
// history are matched by.
struct Announced {
    std::string node;
    std::string name;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970; 0 when not given

    bool operator==(const Announced&) const = default;
};

struct Piece {
    Announced file;
    int64_t leftMs = 0;
    uint64_t bytes = 0;  // held now
    std::string record;  // paths
    std::string data;
};

// A piece record's text, and the record read back; nothing when it is
// damaged.
std::string pieceRecordText(const Announced& file, int64_t leftMs);
std::optional<Piece> parsePieceRecord(const std::string& node, const std::string& text);

// The store's folder in IN (IN's real path).
std::string storeFolder(const std::string& in);

class ReceiveStore {
public:
    ReceiveStore(platform::DriverFileSystem& files, std::string in);

    // The store's lock, waited for, for one step over its files; nothing
    // when it cannot be had (the store is then left alone).
    std::unique_ptr<platform::FileLock> lock();

    // The piece held of that node's file of that name.
    std::optional<Piece> pieceOf(const std::string& node, const std::string& name);
    // Moves `file` (on IN's file system) into the store as the piece of
    // `announced`, in place of any it held; false when it cannot.
    bool keep(const std::string& file, const Announced& announced, int64_t leftMs);
    // Moves the piece's bytes to `to` and forgets it; false when it cannot.
    bool takeOut(const Piece& piece, const std::string& to);
    void drop(const Piece& piece);
    // Removes the pieces left before `oldestMs`, the oldest of a node beyond
    // a few, and files of the store that belong to no piece.
    void expire(int64_t oldestMs);

    // Every piece held, and the records that cannot be read (for the
    // sysop's tools, which report them and go on).
    std::vector<Piece> pieces();
    std::vector<std::string> damagedRecords();

private:
    std::string nodeFolder(const std::string& node) const;
    std::vector<std::string> nodes();
    void makeFolders(const std::string& node);

    platform::DriverFileSystem& files_;
    std::string in_;
};

// Milliseconds since 1970 on the system's clock.
int64_t nowMs();
// Such a time as "2026-12-20 10:00 UTC", as the log and the sysop's tools
// name when a piece was left or a file first received.
std::string utcText(int64_t ms);

}  // namespace tolvex
