#pragma once
// The DSZ transfer log (the file named by DSZLOG): one line per file, as
// DSZ-compatible drivers write it for BBS software:
//   Z  12345 38400 bps 3456 cps 0 errors 0 1024 /path/FILE.EXT 0
// status letter, bytes, line rate, cps, errors, flows, block size, path,
// serial number. BBS software reads a line by its first words and the path,
// so what this driver adds comes after the serial number, as words of the
// form KEY=VALUE that a line without them reads as before:
//   sent=NAME    a received file's name as its sender gave it, where it was
//                stored under another
//   began=MS     when the file's transfer began and ended, in milliseconds
//   ended=MS     since 1970 (UTC)
//   reason=WORD  why a file failed or was refused: carrier (the line was
//                lost), stopped (the driver was told to end), cancelled (the
//                other side cancelled the batch), and for a received file
//                space (the disk filled), error, minfree (it would take IN
//                below the free space floor), toobig (4 GiB or more),
//                incomplete (its size is not the one announced), unstored
//                (it could not be put into the folder)
//   resumed=N    the bytes the receiver held of the file already: for a
//                received file, those that came from a piece held from an
//                earlier call; for a sent file, the offset the receiver
//                asked for first
// and for a received file:
//   size=N       the size its sender announced
//   free=KB      with minfree: the free space then, and the floor
//   floor=KB
//   dupe=MS      a duplicate, not stored: when it was first received
//   kept=N       the piece of a file cut off, kept for the next call
//   dropped=N    a piece held of that name that could not be resumed, and
//   because=WORD why: size, time or notime (the offer had another size,
//                another time, or none), crc (its bytes differ from the
//                sender's), nocrc (the sender did not say)
// Every name, in the path and in the words, has its control bytes and "%"
// written as %XX (and a word's blanks too), so that no file name can make
// a line of its own or a word that is not its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tolvex {

struct TransferLogEntry {
    char status = 'E';       // a protocol letter when whole; E error, L lost carrier, s skipped
    int64_t bytes = 0;
    int64_t bitsPerSecond = 0;
    int64_t charactersPerSecond = 0;
    int64_t errors = 0;
    int64_t flows = 0;
    int64_t blockSize = 0;
    std::string path;
    int64_t serial = 0;
    std::string sentName{};  // a received file's name as its sender gave it, when it was stored under another
    int64_t beganMs = 0;     // when the file's transfer began, 0 when not known
    int64_t endedMs = 0;     // when it ended, 0 when not known
    std::string reason{};    // why it failed or was refused, when known
    int64_t resumedFrom = 0;  // the bytes the receiver held of it already
    // A received file's words (0 or empty: none).
    int64_t announcedSize = 0;
    int64_t freeKilobytes = 0;
    int64_t floorKilobytes = 0;
    int64_t firstReceivedMs = 0;
    int64_t keptBytes = 0;
    int64_t droppedBytes = 0;
    std::string droppedBecause{};
};

std::string formatLogLine(const TransferLogEntry& entry);
// A name as this log and the driver's own records write it: control bytes
// and "%" (with `blanksToo` also blanks) as %XX; and back.
std::string encodedName(const std::string& name, bool blanksToo);
std::string decodedName(std::string_view text);
// Nothing for a line that is not a log line.
std::optional<TransferLogEntry> parseLogLine(const std::string& line);
// Nothing when the file does not exist (the driver wrote no log).
std::optional<std::vector<TransferLogEntry>> readTransferLog(platform::FileSystem& files, const std::string& path);
// The same on the machine's own files, for the driver and its tests.
std::optional<std::vector<TransferLogEntry>> readTransferLog(const std::string& path);

// The rate of a file's own transfer: the bytes it moved (beyond those the
// receiver held already) over the time from its own start to its own end, a time under
// a millisecond taken as one.
int64_t ownCharactersPerSecond(const TransferLogEntry& entry);

// A file that went across whole, one of no bytes too (a received one is in
// the folder): only the letters of an error, a lost carrier or a skip say
// otherwise.
bool wentWhole(const TransferLogEntry& entry);

}  // namespace tolvex
