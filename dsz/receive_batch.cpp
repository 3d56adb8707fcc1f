/*
 * Follows one receive's files one at a time, from the sender's offer to their end. An offer is
 * refused with a log line or becomes current_; a piece held of it is resumed only once the
 * sender's CRC agrees. The file then ends as skipped, finished or cut, and each of these logs it
 * and calls done(), which clears the staging record and link for the next. The store's lock is
 * taken for single steps and not held between calls, and the history is only used under it.
 */
#include "dsz/receive_batch.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "dsz/lrzsz.h"
#include "dsz_common/receive_history.h"
#include "dsz_common/sha256.h"

namespace dsz {

namespace {

// ZMODEM's positions are 32 bits.
constexpr uint64_t largestFile = (uint64_t(1) << 32) - 1;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A name that stays in its folder is one a piece can be kept of.
bool plainName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

// The CRC runs on from one piece to the next. A read that fails gives nothing rather than the CRC
// of the part that was read, which could not be told from a real one.
std::optional<uint32_t> fileCrc(platform::FileSystem& files, const std::string& path) {
    uint32_t crc = 0;
    if (!files.readInPieces(path, [&](std::string_view piece) { crc = tolvex::zmodem::crc32(piece, crc); })) {
        return std::nullopt;
    }
    return crc;
}

}  // namespace

std::string rzFolderOf(const std::string& staging) { return staging + "/files"; }
std::string receivingRecordOf(const std::string& staging) { return staging + "/receiving"; }
std::string pieceLinkOf(const std::string& staging) { return staging + "/piece"; }

std::string moveKeepingExisting(platform::DriverFileSystem& files, const std::string& from, const std::string& folder,
                                const std::string& name) {
    // Attempt -1 tries the plain name, the later ones a number behind it: with mail.pkt and
    // mail.pkt.0 taken, the third try makes mail.pkt.1. Only a taken name leads to another try; a
    // move that failed for another reason ends the search at once.
    for (int attempt = -1; attempt < 10000; ++attempt) {
        const std::string target = folder + "/" + (attempt < 0 ? name : name + "." + std::to_string(attempt));
        switch (files.moveWithoutReplacing(from, target)) {
            case platform::DriverFileSystem::Move::moved: return target;
            case platform::DriverFileSystem::Move::nameTaken: continue;
            case platform::DriverFileSystem::Move::failed: return {};
        }
    }
    return {};
}

// store_ is built from setting_.target and not from the parameter, which has been moved from by
// then. This needs setting_ to be declared before store_ in the class.
ReceiveBatch::ReceiveBatch(platform::DriverFileSystem& files, BatchSetting setting)
    : files_(files), setting_(std::move(setting)), store_(files, setting_.target) {}

// An unknown size is announced as 0, while the offer keeps the optional. Code that must tell an
// unknown size from an empty file has to ask offer.size.
ReceiveBatch::Current ReceiveBatch::fileOffered(const tolvex::zmodem::FileOffer& offer) const {
    Current file{offer, {setting_.node, offer.name, offer.size.value_or(0), offer.modified}};
    file.offeredMs = setting_.nowMs();
    return file;
}

tolvex::TransferLogEntry ReceiveBatch::entryFor(const Current& file, char status, int64_t bytes) const {
    tolvex::TransferLogEntry entry;
    entry.status = status;
    entry.bytes = bytes;
    entry.bitsPerSecond = setting_.bitsPerSecond;
    entry.blockSize = 1024;
    entry.path = setting_.target + "/" + fileName(file.offer.name);
    entry.announcedSize = int64_t(file.announced.size);
    entry.beganMs = file.offeredMs;
    entry.endedMs = setting_.nowMs();
    entry.resumedFrom = file.resumedFrom;
    // The rate is worked out from the entry itself, so the bytes, the times and the resume
    // position are filled in before it.
    entry.charactersPerSecond = tolvex::ownCharactersPerSecond(entry);
    entry.droppedBytes = file.droppedBytes;
    entry.droppedBecause = file.droppedBecause;
    return entry;
}

// Tells whether the file is to be refused before its data, and logs it if so. An offer without a
// size cannot be judged and passes. With 3 MiB free and a floor of 2 MiB, a file of 1 MiB is taken
// and one a byte larger is refused; when the free space is unknown, only the 32-bit limit counts.
std::optional<ReceiveBatch::Offered> ReceiveBatch::refusal(const tolvex::zmodem::FileOffer& offer) {
    if (!offer.size) return std::nullopt;
    tolvex::TransferLogEntry entry = entryFor(fileOffered(offer), 's', 0);
    const std::optional<uint64_t> free = files_.freeSpace(setting_.target);
    if (*offer.size > largestFile) {
        entry.reason = "toobig";
    } else if (free && *free < *offer.size + setting_.limits.floorBytes) {
        entry.reason = "minfree";
        entry.freeKilobytes = int64_t(*free / 1024);
        entry.floorKilobytes = int64_t(setting_.limits.floorBytes / 1024);
    } else {
        return std::nullopt;
    }
    entry.charactersPerSecond = 0;
    setting_.log(entry);
    allWent_ = false;
    return Offered{Answer::refuse};
}

// Needs file.piece to be set. Without the lock the piece stays in the store, but this receive
// forgets it either way and takes the file from its first byte. The size and the reason stay with
// the file, so that entryFor can put them on its log line.
void ReceiveBatch::dropPiece(Current& file, const char* because) {
    if (const auto lock = store_.lock()) store_.drop(*file.piece);
    file.droppedBytes = int64_t(file.piece->bytes);
    file.droppedBecause = because;
    file.piece.reset();
}

// A piece held of the file is resumed only when it is of the same node,
// name, size and time, and the time is known; any other is dropped, as the
// file will come whole.
void ReceiveBatch::lookForPiece(Current& file) {
    if (!keepsPieces() || !plainName(file.offer.name)) return;
    {
        // The lock ends with this block: dropPiece takes it again, and the piece is read for its
        // CRC without it.
        const auto lock = store_.lock();
        if (!lock) return;
        file.piece = store_.pieceOf(setting_.node, file.offer.name);
    }
    if (!file.piece) return;
    const tolvex::Announced& held = file.piece->file;
    // An empty piece has nothing to resume, and one longer than the file cannot be its beginning.
    // An offer without a size announces 0, so no piece gets past this test for it.
    if (held.size != file.announced.size || file.piece->bytes == 0 || file.piece->bytes > held.size) {
        dropPiece(file, "size");
    } else if (file.announced.modified == 0) {
        dropPiece(file, "notime");
    } else if (held.modified != file.announced.modified) {
        dropPiece(file, "time");
    } else if (const std::optional<uint32_t> crc = fileCrc(files_, file.piece->data)) {
        file.pieceCrc = *crc;
    } else {
        dropPiece(file, "crc");
    }
}

ReceiveBatch::Offered ReceiveBatch::offered(const tolvex::zmodem::FileOffer& offer) {
    // The same offer again (the sender's answer crossed rz's): the same file.
    if (current_ && current_->offer.name == offer.name && current_->offer.size == offer.size &&
        current_->offer.modified == offer.modified) {
        // The file keeps what was decided at its first offer, a dropped piece and its reason
        // included, and the record is not written again.
        return Offered{Answer::take};
    }
    // Another offer means that the file under way will not be finished. It is cut before the new
    // record is written, as cut() ends in done(), which removes the record.
    if (current_) cut(*current_, BatchEnd::error);
    if (std::optional<Offered> refused = refusal(offer)) return *refused;
    Current file = fileOffered(offer);
    lookForPiece(file);
    // Not flushed: it only serves a receive killed while the machine runs.
    files_.remove(receivingRecordOf(setting_.staging));
    // The old record is removed first because this appends. keepAbandonedPiece reads the node from
    // the first line and the piece record from the rest.
    files_.append(receivingRecordOf(setting_.staging),
                  setting_.node + "\n" + tolvex::pieceRecordText(file.announced, file.offeredMs));
    current_ = file;
    if (!current_->piece) return Offered{Answer::take};
    // The length fits 32 bits: lookForPiece let through no piece longer than the announced size,
    // and refusal() none above largestFile.
    return Offered{Answer::askCrc, uint32_t(current_->piece->bytes)};
}

// Does nothing unless a piece awaits its CRC. Where the CRC agrees but the lock or the taking out
// fails, the piece is only forgotten here: placed stays false, and no drop is noted for the log.
void ReceiveBatch::crcAnswered(std::optional<uint32_t> crc) {
    if (!current_ || !current_->piece) return;
    Current& file = *current_;
    if (!crc) {
        dropPiece(file, "nocrc");
    } else if (*crc != file.pieceCrc) {
        dropPiece(file, "crc");
    } else {
        const auto lock = store_.lock();
        file.placed = lock && store_.takeOut(*file.piece, rzFolderOf(setting_.staging) + "/" + file.offer.name);
        file.piece.reset();
    }
}

void ReceiveBatch::rzBegan(uint32_t position) {
    if (!current_) return;
    if (!current_->begun) current_->beganMs = setting_.nowMs();
    current_->begun = true;
    // The position counts as a resume only when a piece was placed. It is the one rz chose and can
    // lie below the piece's length: 2048 for a piece of 3000 bytes.
    current_->resumedFrom = current_->placed ? int64_t(position) : 0;
    // The link keeps the bytes within reach when rz removes the file it was cut off in. While rz's
    // folder is empty there is nothing to link, and a later call tries again.
    if (!current_->linked) {
        const std::string staged = stagedFile();
        current_->linked = !staged.empty() && files_.hardLink(staged, pieceLinkOf(setting_.staging));
    }
}

// The file under way is done with, one way or another.
void ReceiveBatch::done() {
    // The link is a second name for the same data, so a file already moved into the target keeps
    // its bytes.
    files_.remove(pieceLinkOf(setting_.staging));
    files_.remove(receivingRecordOf(setting_.staging));
    // cut() and rzFinished() hold a reference into current_, so they must be through with it
    // before they call done().
    current_.reset();
}

// Logged with the same status as a duplicate, but with a reason, and unlike a duplicate it clears
// allWent_.
void ReceiveBatch::rzSkipped() {
    if (!current_) return;
    tolvex::TransferLogEntry entry = entryFor(*current_, 's', 0);
    entry.reason = "name";
    setting_.log(entry);
    done();
    allWent_ = false;
}

// The file rz writes: the one regular file in its folder (each file leaves
// it as soon as it is finished).
std::string ReceiveBatch::stagedFile() const {
    // The offered name is looked for first; where rz writes under another one, the first file
    // found stands for it.
    const auto below = files_.filesBelow(rzFolderOf(setting_.staging));
    for (const auto& [path, facts] : below) {
        if (current_ && path == rzFolderOf(setting_.staging) + "/" + current_->offer.name) return path;
    }
    return below.empty() ? std::string() : below.front().first;
}

// With no file under way there is nothing to cancel for, hence true. Without an announced size any
// staged file counts as whole; with one, 4 bytes of an announced 5 are "incomplete", and a whole
// file that store() could not place is "unstored".
bool ReceiveBatch::rzFinished() {
    if (!current_) return true;
    Current& file = *current_;
    const std::string staged = stagedFile();
    const platform::FileFacts facts = files_.facts(staged);
    const bool whole = !staged.empty() && (!file.offer.size || facts.size == *file.offer.size);
    const bool stored = whole && store(file, staged);
    if (!stored) {
        tolvex::TransferLogEntry entry = entryFor(file, 'E', int64_t(facts.size));
        entry.reason = whole ? "unstored" : "incomplete";
        setting_.log(entry);
        std::cerr << "dsz: " << shown(file.offer.name) << (whole ? " cannot be stored" : " did not arrive whole")
                  << "; the batch is cancelled, so that the sender keeps it\n";
        if (!staged.empty()) files_.remove(staged);
        allWent_ = false;
    }
    // With current_ cleared, a later ended() finds nothing to cut and logs no second line for this
    // file.
    done();
    return stored;
}

// Into the folder, or, as a duplicate, away; the history learns it, and a
// piece still held of it goes. rz does not flush what it writes, and a file
// the sender is told is received must survive a crash of the machine too.
bool ReceiveBatch::store(Current& file, const std::string& staged) {
    files_.flush(staged);
    const int64_t bytes = int64_t(files_.facts(staged).size);
    // The hash is made before the lock is taken, so that other receives do not wait while the file
    // is read.
    const std::optional<std::string> sha = keepsHistory() ? tolvex::fileSha256Hex(files_, staged) : std::nullopt;
    // A lock that cannot be had does not stop the mail: the file is still stored, without the
    // duplicate check, the receipt and the removal of a left piece.
    const auto lock = setting_.node.empty() ? nullptr : store_.lock();
    tolvex::ReceiveHistory history(files_, setting_.target);
    if (sha && lock) {
        // A duplicate has the same node, name, size, time and hash. It returns true like a stored
        // file, so that the sender is told it arrived and does not send it again.
        if (const std::optional<tolvex::Receipt> first = history.firstReceiptOf(file.announced, *sha)) {
            tolvex::TransferLogEntry entry = entryFor(file, 's', bytes);
            entry.firstReceivedMs = first->receivedMs;
            files_.remove(staged);
            countFileTakenOut();
            setting_.log(entry);
            return true;
        }
    }
    const std::string stored = moveKeepingExisting(files_, staged, setting_.target, fileName(staged));
    if (stored.empty()) return false;
    countFileTakenOut();
    // The first flush was for the file's bytes; this one is for its new name in the folder.
    files_.flush(setting_.target);
    // The receipt is added only after the move. Added before it, a file that could not be stored
    // would pass for a duplicate when sent again, and be removed.
    if (sha && lock) history.add(tolvex::Receipt{setting_.nowMs(), file.announced, *sha});
    if (lock && keepsPieces()) {
        if (const std::optional<tolvex::Piece> left = store_.pieceOf(setting_.node, file.offer.name)) store_.drop(*left);
    }
    tolvex::TransferLogEntry entry = entryFor(file, 'Z', bytes);
    entry.path = stored;
    // The path below rz's folder. It differs from the stored name when a number was added
    // (mail.pkt stored as mail.pkt.0) or when the file lay in a subfolder.
    const std::string sent = staged.substr(rzFolderOf(setting_.staging).size() + 1);
    if (fileName(stored) != sent) entry.sentName = sent;
    setting_.log(entry);
    return true;
}

void ReceiveBatch::cut(Current& file, BatchEnd end) {
    // The file itself, or where rz has removed it, its link.
    const std::string staged = stagedFile();
    const std::string piece = staged.empty() && file.linked ? pieceLinkOf(setting_.staging) : staged;
    const int64_t bytes = piece.empty() ? 0 : int64_t(files_.facts(piece).size);
    tolvex::TransferLogEntry entry = entryFor(file, end == BatchEnd::carrier ? 'L' : 'E', bytes);
    entry.reason = end == BatchEnd::carrier ? "carrier" : end == BatchEnd::stopped ? "stopped" : "error";
    // The space ran out: the piece is no good to anyone.
    const std::optional<uint64_t> free = files_.freeSpace(setting_.target);
    // Compares the free space with what was still to come: of 6000 bytes with 1000 arrived, 5000
    // are missing, so 10 free bytes mean "space". A lost carrier or a stop keeps its own reason.
    if (end == BatchEnd::error && free && file.offer.size && *free < *file.offer.size - uint64_t(bytes)) {
        entry.reason = "space";
    }
    // A piece without a size or a time is not worth keeping, as lookForPiece would drop it at the
    // next offer.
    const bool keep = keepsPieces() && entry.reason != "space" && bytes > 0 && file.offer.size &&
                      file.announced.modified != 0 && plainName(file.offer.name);
    if (keep) {
        const auto lock = store_.lock();
        if (lock && store_.keep(piece, file.announced, setting_.nowMs())) entry.keptBytes = bytes;
    }
    files_.remove(staged);
    if (entry.keptBytes == 0 && bytes > 0) std::cerr << "dsz: " << shown(file.offer.name) << " did not arrive whole; dropped\n";
    setting_.log(entry);
    done();
    allWent_ = false;
}

void ReceiveBatch::ended(BatchEnd end) {
    // A batch that ended well with a file still under way did not finish that file, so it is cut
    // as an error.
    if (current_) cut(*current_, end == BatchEnd::whole ? BatchEnd::error : end);
}

void keepAbandonedPiece(platform::DriverFileSystem& files, const std::string& target, const std::string& staging,
                        int64_t nowMs) {
    const std::string text = files.readWhole(receivingRecordOf(staging)).value_or("");
    const size_t lineEnd = text.find('\n');
    // A record that cannot be read counts as empty text, and without a line end there is no node
    // to keep a piece for.
    if (lineEnd == std::string::npos) return;
    const std::string node = text.substr(0, lineEnd);
    const std::optional<tolvex::Piece> record = tolvex::parsePieceRecord(node, text.substr(lineEnd + 1));
    const auto below = files.filesBelow(rzFolderOf(staging));
    // Only a single file is surely the one under way; with none or several in rz's folder, the
    // link decides.
    const std::string piece = below.size() == 1                           ? below.front().first
                              : files.facts(pieceLinkOf(staging)).isRegular() ? pieceLinkOf(staging)
                                                                              : std::string();
    // Much the same conditions as in cut(). A receive without a node wrote an empty first line, so
    // its file is not kept.
    if (!record || node.empty() || piece.empty() || files.facts(piece).size == 0 || record->file.modified == 0 ||
        !plainName(record->file.name)) {
        return;
    }
    tolvex::ReceiveStore store(files, target);
    if (const auto lock = store.lock()) store.keep(piece, record->file, nowMs);
}

}  // namespace dsz
