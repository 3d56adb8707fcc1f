/*
 * Runs the report on a fake file system and compares its whole text, so the order of the facts
 * counts as well as their wording. One test fills a store with a good piece, a good receipt and
 * one damaged record of each kind; the other has no IN folder at all.
 */
#include "tolvex/receive_store_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"
#include "dsz_common/receive_history.h"
#include "dsz_common/receive_store.h"

namespace tolvex {
namespace {

// Joins the facts one to a line, so that a single comparison also catches one too many or too few.
std::string factsOf(const StoreReport& report) {
    std::string text;
    for (const auto& [what, value] : report.facts) text += what + ": " + value + "\n";
    return text;
}

TEST(ReceiveStoreReport, TellsThePiecesTheHistoryAndWhatIsDamagedWithoutStopping) {
    platform::FakeFileSystem files;
    platform::FakeEnvironment environment;
    files.folders.insert("/node/IN");
    // This is 1000 KB, under the floor of 2048 KB that holds with TOLVEX_MINFREE unset, so one
    // problem is expected.
    files.freeBytes = 1000 * 1024;
    ReceiveStore store(files, "/node/IN");
    files.write("/p", std::string(1000, 'x'));
    ASSERT_TRUE(store.keep("/p", Announced{"10", "big zip", 5000, 1}, 1'798'761'600'000));
    ReceiveHistory(files, "/node/IN").add(Receipt{1, Announced{"10", "a.pkt", 3, 1}, std::string(64, 'a')});
    files.append("/node/IN/.tolvex/history", "torn li");
    // This record must be listed as damaged and leave the count of pieces at 1.
    files.write("/node/IN/.tolvex/pieces/10/" + std::string(24, 'b') + ".rec", "piece 1 x\n");

    const StoreReport report = receiveStoreReport(files, environment, "/node/IN");
    EXPECT_EQ(factsOf(report),
              "Free space: 1000 KB, floor 2048 KB (TOLVEX_MINFREE)\n"
              "Pieces: 1 held, kept 7 days (TOLVEX_PIECE_DAYS)\n"
              "Piece: node 10 file big%20zip bytes 1000 of 5000 since 2027-01-01 00:00 UTC\n"
              "History: 1 files, kept 14 days (TOLVEX_HISTORY_DAYS)\n"
              "Damaged: piece record /node/IN/.tolvex/pieces/10/bbbbbbbbbbbbbbbbbbbbbbbb.rec, passed over\n"
              "Damaged: line 2 of /node/IN/.tolvex/history, passed over\n");
    ASSERT_EQ(report.problems.size(), 1u);  // less free than the floor
    EXPECT_NE(report.problems[0].find("every file offered will be refused"), std::string::npos);

    std::ostringstream queue;
    listPieces(files, "/node/IN", queue);
    EXPECT_EQ(queue.str(), "piece node 10 file big%20zip bytes 1000 of 5000 since 2027-01-01 00:00 UTC\n");
}

TEST(ReceiveStoreReport, AnInWithoutTheStoreHasNothingHeld) {
    platform::FakeFileSystem files;
    platform::FakeEnvironment environment;
    // With a floor of 0 no free space can be below it, so no problem may appear.
    environment.variables = {{"TOLVEX_HISTORY_DAYS", "0"}, {"TOLVEX_MINFREE", "0"}};
    const StoreReport report = receiveStoreReport(files, environment, "/node/IN");
    EXPECT_EQ(factsOf(report),
              "Free space: 1073741824 KB, floor 0 KB (TOLVEX_MINFREE)\n"
              "Pieces: 0 held, kept 7 days (TOLVEX_PIECE_DAYS)\n"
              "History: 0 files, off (TOLVEX_HISTORY_DAYS=0)\n");
    EXPECT_TRUE(report.problems.empty());
}

}  // namespace
}  // namespace tolvex
