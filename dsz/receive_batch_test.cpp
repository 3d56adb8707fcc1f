/*
 * Drives ReceiveBatch on a fake file system, with the tests playing both the sender and rz: they
 * make the offers, write into rz's folder and report what rz did. Log entries are collected in a
 * vector and the clock moves by itself. A test resets batch_ to begin another receive on the same
 * files, which is how pieces are seen from one call to the next. The last test puts ReceiveRelay
 * in front of the batch and feeds it a stream from a fixture.
 */
#include "dsz/receive_batch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/fake/fake_file_system.h"
#include "dsz/receive_relay.h"
#include "dsz_common/receive_history.h"
#include "dsz_common/sha256.h"

namespace dsz {
namespace {

namespace zm = tolvex::zmodem;

const std::string in = "/bbs/IN";
const std::string staging = in + "/.dsz-rz-000000";

// A receive's files on a file system that refuses to lock a folder, as NFS
// does: every lock the receive takes is on a file.
struct Batch : ::testing::Test {
    Batch() {
        files.folders.insert(rzFolderOf(staging));
        // Checks what the tests rest on: if a folder could be locked here, they would not show
        // that the receive does without it.
        EXPECT_EQ(files.lockFile(in, true), nullptr);
    }
    // Made at first use, because the node and the limits are copied into the batch: a test changes
    // them before its first call, or after batch_.reset(). Each look at the clock moves it on by a
    // second, so no two times are equal.
    ReceiveBatch& batch() {
        if (!batch_) {
            batch_ = std::make_unique<ReceiveBatch>(
                files, BatchSetting{in, staging, node, limits, 38400,
                                    [this](const tolvex::TransferLogEntry& e) { log.push_back(e); },
                                    [this] { return now += 1000; }});
        }
        return *batch_;
    }
    // rz writes the file's bytes as they come.
    void rzWrites(const std::string& name, const std::string& bytes) { files.write(rzFolderOf(staging) + "/" + name, bytes); }
    // A file offered, taken, written and finished.
    bool receiveWhole(const zm::FileOffer& offer, const std::string& bytes) {
        // Fits only offers answered with take, so a held piece must have been dealt with before.
        // The empty file is there before rzBegan, which needs one to link.
        EXPECT_EQ(batch().offered(offer).answer, ReceiveBatch::Answer::take);
        rzWrites(offer.name, "");
        batch().rzBegan(0);
        rzWrites(offer.name, bytes);
        return batch().rzFinished();
    }

    platform::FakeFileSystem files;
    std::string node = "10";
    tolvex::ReceiveLimits limits;
    std::vector<tolvex::TransferLogEntry> log;
    int64_t now = 1'798'761'600'000;
    std::unique_ptr<ReceiveBatch> batch_;
};

TEST_F(Batch, AWholeFileGoesIntoTheFolderWithItsOwnLineAndIntoTheHistory) {
    ASSERT_TRUE(receiveWhole({"mail.pkt", 5, 1700000000}, "mails"));
    EXPECT_EQ(files.read(in + "/mail.pkt"), "mails");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].status, 'Z');
    EXPECT_EQ(log[0].path, in + "/mail.pkt");
    EXPECT_EQ(log[0].bytes, 5);
    EXPECT_EQ(log[0].announcedSize, 5);
    EXPECT_LT(log[0].beganMs, log[0].endedMs);
    EXPECT_TRUE(files.locked.empty());  // each lock held only for its step
    // The receipt is found by the announced node, name, size and time together with the hash of
    // the bytes.
    EXPECT_TRUE(tolvex::ReceiveHistory(files, in).firstReceiptOf({"10", "mail.pkt", 5, 1700000000},
                                                                  tolvex::sha256Hex("mails")));
    EXPECT_FALSE(files.exists(receivingRecordOf(staging)));
    EXPECT_TRUE(batch().allWent());
}

TEST_F(Batch, AFileSentAgainIsADuplicateAndAnotherWithItsNameIsNewMail) {
    ASSERT_TRUE(receiveWhole({"mail.pkt", 5, 1700000000}, "mails"));
    // The file is gone from the folder, as after it was processed, so the second one can only be
    // known from the history.
    files.remove(in + "/mail.pkt");
    ASSERT_TRUE(receiveWhole({"mail.pkt", 5, 1700000000}, "mails"));
    EXPECT_FALSE(files.exists(in + "/mail.pkt"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].status, 's');
    // The receipt's time is read between the offer and the log entry of the first receive, so it
    // lies between that entry's two times.
    EXPECT_GE(log[1].firstReceivedMs, log[0].beganMs);
    EXPECT_LE(log[1].firstReceivedMs, log[0].endedMs);
    files.write(in + "/mail.pkt", "tossed late");
    // Name, size and time are the same and only the bytes differ, so the hash alone makes this new
    // mail. The name is taken, and the file gets the first free number.
    ASSERT_TRUE(receiveWhole({"mail.pkt", 5, 1700000000}, "other"));
    EXPECT_EQ(files.read(in + "/mail.pkt.0"), "other");
    EXPECT_EQ(log[2].sentName, "mail.pkt");
}

TEST_F(Batch, WithoutANodeNothingIsKeptButTheMail) {
    // Must come before the first batch(), which copies the node.
    node = "";
    ASSERT_TRUE(receiveWhole({"mail.pkt", 5, 1700000000}, "mails"));
    EXPECT_EQ(files.read(in + "/mail.pkt"), "mails");
    EXPECT_FALSE(files.exists(in + "/.tolvex"));
}

TEST_F(Batch, OffersTooBigOrBelowTheFloorAreRefusedBeforeTheirData) {
    // With a floor of 2 MiB, 1 MiB is left for a file: the offer of exactly that is taken, the one
    // a byte larger is not. The first offer is one byte over the 32-bit limit and gets "toobig",
    // though it would not fit either, because that is tested first.
    files.freeBytes = 3 * 1024 * 1024;
    EXPECT_EQ(batch().offered({"huge.iso", uint64_t(1) << 32, 1}).answer, ReceiveBatch::Answer::refuse);
    EXPECT_EQ(batch().offered({"big.zip", 1024 * 1024 + 1, 1}).answer, ReceiveBatch::Answer::refuse);
    EXPECT_EQ(batch().offered({"fits.zip", 1024 * 1024, 1}).answer, ReceiveBatch::Answer::take);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].reason, "toobig");
    EXPECT_EQ(log[0].announcedSize, int64_t(1) << 32);
    EXPECT_EQ(log[1].reason, "minfree");
    EXPECT_EQ(log[1].freeKilobytes, 3072);
    EXPECT_EQ(log[1].floorKilobytes, 2048);
    EXPECT_FALSE(batch().allWent());
}

TEST_F(Batch, ACutFileLeavesAPieceThatTheSameOfferResumesWhenItsCrcAgrees) {
    const std::string bytes = std::string(3000, 'a') + std::string(3000, 'b');
    ASSERT_EQ(batch().offered({"big.zip", 6000, 1700000000}).answer, ReceiveBatch::Answer::take);
    rzWrites("big.zip", bytes.substr(0, 3000));
    batch().rzBegan(0);
    // Removed only after rzBegan has made the link, so ended() finds rz's folder empty and takes
    // the 3000 bytes from the link.
    files.remove(rzFolderOf(staging) + "/big.zip");  // rz removes what it was cut off in
    batch().ended(BatchEnd::carrier);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].status, 'L');
    EXPECT_EQ(log[0].keptBytes, 3000);
    // Neither the link nor the record of the file under way is left.
    EXPECT_EQ(files.filesBelow(staging).size(), 0u);

    // A new batch on the same files stands for the node's next call.
    batch_.reset();
    log.clear();
    const ReceiveBatch::Offered again = batch().offered({"big.zip", 6000, 1700000000});
    ASSERT_EQ(again.answer, ReceiveBatch::Answer::askCrc);
    EXPECT_EQ(again.crcLength, 3000u);
    batch().crcAnswered(zm::crc32(bytes.substr(0, 3000)));
    EXPECT_EQ(files.read(rzFolderOf(staging) + "/big.zip"), bytes.substr(0, 3000));
    // rz goes on from 2048 although the piece has 3000 bytes, and the log must show rz's position,
    // not the piece's length.
    batch().rzBegan(2048);
    rzWrites("big.zip", bytes);
    ASSERT_TRUE(batch().rzFinished());
    EXPECT_EQ(files.read(in + "/big.zip"), bytes);
    EXPECT_EQ(log.at(0).resumedFrom, 2048);
    EXPECT_TRUE(tolvex::ReceiveStore(files, in).pieces().empty());
}

TEST_F(Batch, APieceWhoseBytesTheSenderDoesNotVouchForIsDropped) {
    files.write("/piece", "held bytes");
    // A piece of 10 bytes whose size and time match the offer, so that only the CRC can speak
    // against it.
    ASSERT_TRUE(tolvex::ReceiveStore(files, in).keep("/piece", {"10", "big.zip", 100, 5}, 1));
    ASSERT_EQ(batch().offered({"big.zip", 100, 5}).answer, ReceiveBatch::Answer::askCrc);
    batch().crcAnswered(zm::crc32("other bytes"));
    EXPECT_FALSE(files.exists(rzFolderOf(staging) + "/big.zip"));
    // The same offer again is answered with take and keeps the file's state, so the piece dropped
    // before still shows on its log line.
    ASSERT_TRUE(receiveWhole({"big.zip", 100, 5}, std::string(100, 'n')));
    EXPECT_EQ(log.at(0).droppedBecause, "crc");
    EXPECT_EQ(log.at(0).droppedBytes, 10);
    EXPECT_EQ(log.at(0).resumedFrom, 0);
}

// The space ran out under the file: no piece of it is kept.
TEST_F(Batch, AFileTheDiskFilledUnderLeavesNoPiece) {
    ASSERT_EQ(batch().offered({"big.zip", 6000, 1700000000}).answer, ReceiveBatch::Answer::take);
    rzWrites("big.zip", "");
    batch().rzBegan(0);
    rzWrites("big.zip", std::string(1000, 'x'));
    // Lowered only now, as the offer itself would have been refused with so little space. 5000
    // bytes are still to come and 10 are free, which turns the error into "space".
    files.freeBytes = 10;
    batch().ended(BatchEnd::error);
    EXPECT_EQ(log.at(0).reason, "space");
    EXPECT_EQ(log.at(0).keptBytes, 0);
    EXPECT_TRUE(tolvex::ReceiveStore(files, in).pieces().empty());
    EXPECT_TRUE(files.filesBelow(staging).empty());
}

// A file rz finished at another size than announced is not whole: it is not
// stored, and the relay cancels the batch so that the sender keeps it.
TEST_F(Batch, AFileOfAnotherSizeThanAnnouncedIsNotWhole) {
    ASSERT_FALSE(receiveWhole({"mail.pkt", 5, 1700000000}, "mail"));
    EXPECT_FALSE(files.exists(in + "/mail.pkt"));
    EXPECT_EQ(log.at(0).reason, "incomplete");
}

// A killed receive's file under way becomes a piece at the next sweep.
TEST_F(Batch, AKilledReceivesFileUnderWayBecomesAPiece) {
    ASSERT_EQ(batch().offered({"big.zip", 6000, 1700000000}).answer, ReceiveBatch::Answer::take);
    rzWrites("big.zip", "");
    batch().rzBegan(0);
    rzWrites("big.zip", std::string(4000, 'k'));
    // The batch is not ended first, so the file, its link and its record are still in staging, as
    // a killed driver leaves them.
    keepAbandonedPiece(files, in, staging, 77);
    const std::vector<tolvex::Piece> pieces = tolvex::ReceiveStore(files, in).pieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].file, (tolvex::Announced{"10", "big.zip", 6000, 1700000000}));
    EXPECT_EQ(pieces[0].bytes, 4000u);
    // The time given to the sweep, not the time of the offer.
    EXPECT_EQ(pieces[0].leftMs, 77);
}

// A fixture that cannot be opened gives an empty string, so a test has to check for that before it
// relies on the stream.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(TOLVEX_FIXTURES_DIR) + "/zmodem/" + name, std::ios::binary);
    std::ostringstream all;
    all << file.rdbuf();
    return all.str();
}

// The relay hands a real sender's stream on to rz unchanged, and answers a
// refused offer itself.
TEST_F(Batch, TheRelayPassesTheStreamOnAndAnswersARefusalItself) {
    const std::string stream = fixture("sz-batch-crc32.bin");
    ASSERT_FALSE(stream.empty());
    ReceiveRelay relay(batch(), std::chrono::seconds(5));
    std::string toRz, toLine;
    // Steps of 100 bytes cut through headers and data alike, so the relay has to carry its state
    // from call to call.
    for (size_t at = 0; at < stream.size(); at += 100) {
        relay.fromLine(std::string_view(stream).substr(at, 100), toRz, toLine, ReceiveRelay::Clock::now());
    }
    EXPECT_EQ(toRz, stream);
    EXPECT_TRUE(toLine.empty());

    batch_.reset();
    // Set after the reset, so that the next batch() copies the new floor and refuses the offers
    // for want of space.
    limits.floorBytes = uint64_t(1) << 41;  // more than the disk has
    ReceiveRelay refusing(batch(), std::chrono::seconds(5));
    toRz.clear();
    refusing.fromLine(stream, toRz, toLine, ReceiveRelay::Clock::now());
    // One skip for each of the two files offered. The sender gets its answers from the relay, and
    // rz does not see the names.
    EXPECT_EQ(toLine, zm::hexHeader(zm::zskip, 0) + zm::hexHeader(zm::zskip, 0));
    EXPECT_EQ(toRz.find("a.bin"), std::string::npos);
    EXPECT_EQ(toRz.find("b.txt"), std::string::npos);
}

}  // namespace
}  // namespace dsz
