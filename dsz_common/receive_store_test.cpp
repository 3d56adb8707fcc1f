/*
 * Checks the store, the history and the settings against a fake file system and a fake
 * environment, where damage can be planted as plain files and the stored text read back directly.
 * The tests that need files share a fixture, which gives each of them a fresh IN; the two at the
 * end do without it.
 */
#include "dsz_common/receive_store.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"
#include "dsz_common/receive_history.h"

namespace tolvex {
namespace {

const std::string in = "/bbs/IN";

// `files` comes first: store holds a reference to it, and members are built in the order they are
// declared.
struct Store : ::testing::Test {
    Store() { files.folders.insert(in); }
    platform::FakeFileSystem files;
    ReceiveStore store{files, in};
    ReceiveHistory history{files, in};
};

TEST_F(Store, KeepsAPieceForItsNodeAndNameAndGivesItBack) {
    files.write(in + "/.dsz-rz-000000/files/mail.zip", std::string(5000, 'm'));
    // Announced as 20000 bytes with 5000 held: piece->bytes must come from the data,
    // piece->file.size from the record.
    const Announced mail{"10", "mail.zip", 20000, 1700000000};
    const auto lock = store.lock();
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(store.keep(in + "/.dsz-rz-000000/files/mail.zip", mail, 1'766'224'800'000));
    EXPECT_FALSE(files.exists(in + "/.dsz-rz-000000/files/mail.zip"));

    const std::optional<Piece> piece = store.pieceOf("10", "mail.zip");
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->file, mail);
    EXPECT_EQ(piece->bytes, 5000u);
    EXPECT_EQ(piece->leftMs, 1'766'224'800'000);
    EXPECT_EQ(files.read(piece->record), "piece 1 20000 1700000000 1766224800000 mail.zip\n");
    // rfind() with position 0 can match only at the start, so this asks whether the path begins
    // with the node's folder.
    EXPECT_EQ(piece->record.rfind(in + "/.tolvex/pieces/10/", 0), 0u);
    // Another node's, or another name's, is none of it.
    EXPECT_FALSE(store.pieceOf("11", "mail.zip"));
    EXPECT_FALSE(store.pieceOf("10", "MAIL.ZIP"));

    ASSERT_TRUE(store.takeOut(*piece, in + "/.dsz-rz-000001/files/mail.zip"));
    EXPECT_EQ(files.read(in + "/.dsz-rz-000001/files/mail.zip"), std::string(5000, 'm'));
    EXPECT_FALSE(store.pieceOf("10", "mail.zip"));
    EXPECT_TRUE(store.pieces().empty());
}

TEST_F(Store, NamesWithBlanksAndControlBytesMakeOneWordOfTheRecord) {
    // The name has each kind of byte the record must not show raw: a blank, a line end, "%" and a
    // control byte.
    const std::string name = "a b\n%c\x1b";
    files.write("/piece", "xy");
    ASSERT_TRUE(store.keep("/piece", Announced{"7", name, 9, 0}, 5));
    const std::optional<Piece> piece = store.pieceOf("7", name);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->file.name, name);
    EXPECT_EQ(files.read(piece->record), "piece 1 9 0 5 a%20b%0A%25c%1B\n");
}

TEST_F(Store, ExpiresOldPiecesAndTheOldestBeyondAFewAndWhatBelongsToNone) {
    // Left at 1000 to 1019, all after the 500 used below, so only the limit of 16 pieces per node
    // can remove any: f0 to f3 go.
    for (int i = 0; i < 20; ++i) {
        files.write("/p", "x");
        ASSERT_TRUE(store.keep("/p", Announced{"10", "f" + std::to_string(i), 100, 1}, 1000 + i));
    }
    files.write("/p", "x");
    // Left at 10, before 500, so it goes by age, and its node's folder, then empty, goes with it.
    ASSERT_TRUE(store.keep("/p", Announced{"11", "old", 100, 1}, 10));
    files.write(in + "/.tolvex/pieces/10/stray.data", "left by a step cut short");
    store.expire(500);
    std::set<std::string> left;
    for (const Piece& p : store.pieces()) left.insert(p.file.node + "/" + p.file.name);
    std::set<std::string> newest;
    for (int i = 4; i < 20; ++i) newest.insert("10/f" + std::to_string(i));
    EXPECT_EQ(left, newest);
    EXPECT_FALSE(files.exists(in + "/.tolvex/pieces/10/stray.data"));
    EXPECT_FALSE(files.exists(in + "/.tolvex/pieces/11"));
}

// A damaged record is reported, never taken for a piece, and cleared by the
// next expiry.
TEST_F(Store, ADamagedRecordIsToldAndPassedOver) {
    files.write("/p", "x");
    ASSERT_TRUE(store.keep("/p", Announced{"10", "good", 100, 1}, 1000));
    // 24 characters, as long as a real ID; its data file is there too, so only the record's text
    // makes it damaged.
    const std::string bad = in + "/.tolvex/pieces/10/" + std::string(24, 'a') + ".rec";
    files.write(bad, "piece 1 lots of garbage\n");
    files.write(in + "/.tolvex/pieces/10/" + std::string(24, 'a') + ".data", "x");
    EXPECT_EQ(store.damagedRecords(), std::vector<std::string>{bad});
    EXPECT_EQ(store.pieces().size(), 1u);
    // In turn: no mark, no name, a name of two words, another mark, a negative size.
    for (const char* text : {"", "piece 1 5 0 1\n", "piece 1 5 0 1 two words\n", "piece 2 5 0 1 x\n", "piece 1 -5 0 1 x\n"}) {
        EXPECT_FALSE(parsePieceRecord("1", text)) << text;
    }
    // No piece here was left before 0, so only the sweep of files that belong to no piece can
    // clear the bad pair.
    store.expire(0);
    EXPECT_TRUE(store.damagedRecords().empty());
    EXPECT_EQ(store.pieces().size(), 1u);
}

// On a file system that refuses to lock a folder, as NFS does, the store's
// lock is still had: it is a file.
TEST_F(Store, ItsLockIsAFileBesideItsRecords) {
    ASSERT_EQ(files.lockFile(in, true), nullptr);
    auto lock = store.lock();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(files.locked.count(in + "/.tolvex/lock"));
    EXPECT_EQ(store.lock(), nullptr);  // held
    lock.reset();
    EXPECT_NE(store.lock(), nullptr);
}

TEST_F(Store, TheHistoryMatchesAFileInAllItIsAndForgetsTheOld) {
    const Announced mail{"10", "mail.pkt", 3000, 1700000000};
    const std::string sha(64, 'a');
    ASSERT_TRUE(history.add(Receipt{1000, mail, sha}));
    // The same file twice: the earlier receipt is the one to be found until prune() removes it.
    ASSERT_TRUE(history.add(Receipt{5000, mail, sha}));
    const std::optional<Receipt> first = history.firstReceiptOf(mail, sha);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->receivedMs, 1000);
    // Each differs from `mail` in one field: node, name, size, time.
    for (const Announced& other : {Announced{"11", "mail.pkt", 3000, 1700000000},
                                   Announced{"10", "mail.pk", 3000, 1700000000},
                                   Announced{"10", "mail.pkt", 3001, 1700000000},
                                   Announced{"10", "mail.pkt", 3000, 1700000001}}) {
        EXPECT_FALSE(history.firstReceiptOf(other, sha)) << other.node << " " << other.name;
    }
    EXPECT_FALSE(history.firstReceiptOf(mail, std::string(64, 'b')));
    files.append(in + "/.tolvex/history", "garbage line\n");
    // Lines count from 1: two receipts, then the garbage.
    EXPECT_EQ(history.damagedLines(), std::vector<size_t>{3});
    history.prune(2000);
    EXPECT_EQ(history.firstReceiptOf(mail, sha)->receivedMs, 5000);
    EXPECT_TRUE(history.damagedLines().empty());
    // The receipt of 1000 and the garbage are gone; the line holds the receipt time, node, size,
    // file time, hash and name.
    EXPECT_EQ(files.read(in + "/.tolvex/history"), "5000 10 3000 1700000000 " + sha + " mail.pkt\n");
}

TEST(ReceiveSettings, TimesAreToldInUtc) {
    EXPECT_EQ(utcText(0), "1970-01-01 00:00 UTC");
    // 3'723'000 ms is 1 h 2 min 3 s; the seconds and the 123 ms are cut off, not rounded.
    EXPECT_EQ(utcText(1'798'761'600'123 + 3'723'000), "2027-01-01 01:02 UTC");
}

TEST(ReceiveSettings, ComeFromTheEnvironmentWithTheirDefaults) {
    platform::FakeEnvironment environment;
    EXPECT_EQ(receiveLimits(environment).floorBytes, 2048u * 1024);
    EXPECT_EQ(receiveLimits(environment).pieceDays, 7);
    EXPECT_EQ(receiveLimits(environment).historyDays, 14);
    EXPECT_EQ(callingNode(environment), "");
    environment.variables = {{"TOLVEX_MINFREE", "10"}, {"TOLVEX_PIECE_DAYS", "0"}, {"TOLVEX_HISTORY_DAYS", "3"},
                             {"TOLVEX_NODE", "010"}};
    EXPECT_EQ(receiveLimits(environment).floorBytes, 10u * 1024);
    EXPECT_EQ(receiveLimits(environment).pieceDays, 0);
    EXPECT_EQ(receiveLimits(environment).historyDays, 3);
    EXPECT_EQ(callingNode(environment), "10");
    // A letter after the number, a path, nothing, a blank in front, and more than six characters.
    for (const char* node : {"10x", "../1", "", " 10", "12345678"}) {
        environment.variables["TOLVEX_NODE"] = node;
        EXPECT_EQ(callingNode(environment), "") << node;
    }
    environment.variables["TOLVEX_MINFREE"] = "lots";
    EXPECT_EQ(receiveLimits(environment).floorBytes, 2048u * 1024);
}

}  // namespace
}  // namespace tolvex
