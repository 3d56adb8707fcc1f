#pragma once
// One receive's files, one at a time, as the relay between the line and rz
// sees them (dsz/receive_relay.h): what to do with each file the
// sender offers (refuse it, resume it from a piece held of it, or take it
// from its first byte), and what becomes of it once rz has finished it or
// the batch has ended under it. A file rz finished whose size is the one
// announced is whole: it goes into the folder at once, before the sender is
// told (or, as a duplicate, is told and not stored), with its own line in
// the DSZLOG. A file cut off leaves a piece for the next call of its node.
//
// rz works in the staging folder's "files" folder; beside it, the file
// "receiving" tells which file is under way (the node's number on a line of
// its own, then a piece record, dsz_common/receive_store.h), so that a later
// receive can keep the piece of a driver that was killed, and "piece" is a
// hard link of that file: rz removes a file it was cut off in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/driver_file_system.h"
#include "dsz_common/receive_store.h"
#include "dsz_common/transfer_log.h"
#include "dsz_common/zmodem_frames.h"

namespace dsz {

enum class BatchEnd { whole, carrier, stopped, error };

struct BatchSetting {
    std::string target;   // the folder the files go into, its real path
    std::string staging;  // the staging folder in it
    std::string node;     // the calling node; empty: no pieces, no history
    tolvex::ReceiveLimits limits;
    long bitsPerSecond = 0;
    // Appends a line to the DSZLOG.
    std::function<void(const tolvex::TransferLogEntry&)> log;
    std::function<int64_t()> nowMs;
};

// Where rz works, and the record of the file under way.
std::string rzFolderOf(const std::string& staging);
std::string receivingRecordOf(const std::string& staging);
std::string pieceLinkOf(const std::string& staging);

class ReceiveBatch {
public:
    ReceiveBatch(platform::DriverFileSystem& files, BatchSetting setting);

    enum class Answer { refuse, askCrc, take };
    struct Offered {
        Answer answer = Answer::take;
        uint32_t crcLength = 0;  // with askCrc: the length of the prefix to ask about
    };
    // The sender offers a file.
    Offered offered(const tolvex::zmodem::FileOffer& offer);
    // The sender's CRC-32 of the prefix asked about; nothing when none came.
    // The piece is placed for rz to resume, or dropped.
    void crcAnswered(std::optional<uint32_t> crc);
    // rz has taken the file; its data begins at `position`.
    void rzBegan(uint32_t position);
    // rz has refused the file.
    void rzSkipped();
    // rz has finished the file: true when the sender may be told it
    // arrived; false when it is not whole or cannot be stored, and the
    // batch is to be cancelled so that the sender keeps it (a sender takes
    // any answer to its end of a file but a cancel for "received").
    bool rzFinished();
    // The batch is over; a file under way was cut off by `end`.
    void ended(BatchEnd end);

    // Every file stored that was offered (none refused, cut or unstored).
    bool allWent() const { return allWent_; }

private:
    struct Current {
        tolvex::zmodem::FileOffer offer;
        tolvex::Announced announced;
        std::optional<tolvex::Piece> piece{};  // held, awaiting the CRC
        uint32_t pieceCrc = 0;
        int64_t offeredMs = 0;
        int64_t beganMs = 0;
        int64_t resumedFrom = 0;
        bool placed = false;  // the piece is in staging for rz
        bool begun = false;
        bool linked = false;  // the piece link is made
        int64_t droppedBytes = 0;
        std::string droppedBecause{};
    };

    Current fileOffered(const tolvex::zmodem::FileOffer& offer) const;

    tolvex::TransferLogEntry entryFor(const Current& file, char status, int64_t bytes) const;
    std::optional<Offered> refusal(const tolvex::zmodem::FileOffer& offer);
    void lookForPiece(Current& file);
    void dropPiece(Current& file, const char* because);
    std::string stagedFile() const;
    void cut(Current& file, BatchEnd end);
    bool store(Current& file, const std::string& staged);
    void done();
    bool keepsPieces() const { return !setting_.node.empty() && setting_.limits.pieceDays > 0; }
    bool keepsHistory() const { return !setting_.node.empty() && setting_.limits.historyDays > 0; }

    platform::DriverFileSystem& files_;
    BatchSetting setting_;
    tolvex::ReceiveStore store_;
    std::optional<Current> current_;
    bool allWent_ = true;
};

// What a killed receive left in its staging folder: the file it had under
// way becomes a piece for the next call of its node.
void keepAbandonedPiece(platform::DriverFileSystem& files, const std::string& target, const std::string& staging,
                        int64_t nowMs);

// Moves without ever replacing: an existing name is kept and the newcomer
// gets the first free name of the form NAME.0, NAME.1, ... The name it got;
// empty when it could not be stored.
std::string moveKeepingExisting(platform::DriverFileSystem& files, const std::string& from, const std::string& folder,
                                const std::string& name);

}  // namespace dsz
