#include "dsz/send_tracker.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_open_files.h"

namespace dsz {
namespace {

using namespace std::string_literals;
using State = SentFile::State;

// The receiver's headers as lrzsz's rz sends them.
const std::string zrinit = "**\x18" "B0100000023be50\r\x8a\x11"s;
const std::string zskip = "**\x18" "B05000000233756\r\x8a\x11"s;
const std::string zrposAt0 = "**\x18" "B0900000000a87c\r\x8a\x11"s;
const std::string zrposAt1000 = "**\x18" "B09e8030000f005\r\x8a\x11"s;
const std::string zrposAt4096 = "**\x18" "B0900100000eb1f\r\x8a\x11"s;
const std::string cancel = std::string(10, '\x18') + std::string(10, '\b');

constexpr pid_t sender = 4711;

class SendTrackerTest : public ::testing::Test {
protected:
    SendTrackerTest() { tracker.started(sender); }

    // The sender holds these of the offered files open, at these offsets.
    void holds(std::vector<std::pair<size_t, int64_t>> files) {
        auto& open = openFiles.open[sender];
        open.clear();
        for (const auto& [index, position] : files) {
            open.push_back({offered[index].device, offered[index].inode, position});
        }
    }

    const std::vector<OfferedFile> offered = {{"714b010A.MO0", 20'000, 1, 100},
                                              {"714b010A.TU1", 5, 1, 101},
                                              {"Tvnodes.714", 0, 1, 102}};
    platform::FakeOpenFiles openFiles;
    SendTracker tracker{offered, openFiles};
};

TEST_F(SendTrackerTest, EachFileBeginsEndsOrIsSkippedAtTheReceiversWord) {
    tracker.fromReceiver(zrinit + zrinit, 1000);
    holds({{0, 0}});
    tracker.fromReceiver(zrposAt0, 1010);
    holds({{0, 16'384}});
    tracker.look();
    EXPECT_EQ(tracker.progress(), (tolvex::TransferProgress{0, 16'384, 0, "714b010A.MO0"}));
    // The first file stays open in the sender after it went; the next is
    // opened beside it.
    tracker.fromReceiver(zrinit, 1500);
    holds({{0, 20'000}, {1, 0}});
    tracker.fromReceiver(zskip, 1510);
    holds({{0, 20'000}, {2, 0}});
    tracker.fromReceiver(zrposAt0, 1520);
    tracker.fromReceiver(zrinit, 1525);
    tracker.ended(1600, "");

    const auto& files = tracker.files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].state, State::whole);
    EXPECT_EQ(files[0].beganMs, 1010);
    EXPECT_EQ(files[0].endedMs, 1500);
    EXPECT_EQ(files[0].reached, 20'000);
    EXPECT_EQ(files[1].state, State::skipped);
    EXPECT_EQ(files[1].beganMs, 1510);
    EXPECT_EQ(files[2].state, State::whole);
    EXPECT_EQ(files[2].beganMs, 1520);
    EXPECT_EQ(files[2].endedMs, 1525);
    for (const SentFile& f : files) EXPECT_EQ(f.reason, "");
    EXPECT_EQ(tracker.progress(), (tolvex::TransferProgress{2, 0, 0, "Tvnodes.714"}));
}

// A receiver that holds the first 1000 bytes asks for the rest; one that
// lost data asks again, which counts as an error, not as a new file.
TEST_F(SendTrackerTest, AResumeBeginsAtTheOffsetAskedForAndARetryIsAnError) {
    holds({{0, 0}});
    tracker.fromReceiver(zrinit + zrposAt1000, 10);
    tracker.fromReceiver(zrposAt4096 + zrposAt4096, 20);
    tracker.fromReceiver(zrinit, 30);
    const SentFile& first = tracker.files()[0];
    EXPECT_EQ(first.state, State::whole);
    EXPECT_EQ(first.resumedFrom, 1000);
    EXPECT_EQ(first.errors, 2);
    EXPECT_EQ(tracker.files()[1].state, State::waiting);
}

// The file the receiver's word is about is the one the sender has open,
// also where the sender passed over one it could not open; without a look
// at the sender, the next in order.
TEST_F(SendTrackerTest, TheFileUnderWayIsTheOneTheSenderHoldsElseTheNextInOrder) {
    holds({{1, 0}});
    tracker.fromReceiver(zrposAt0, 5);
    EXPECT_EQ(tracker.files()[0].state, State::waiting);
    EXPECT_EQ(tracker.files()[1].state, State::underWay);
    tracker.fromReceiver(zrinit, 6);
    openFiles.open.clear();
    tracker.fromReceiver(zrposAt0, 7);
    EXPECT_EQ(tracker.files()[2].state, State::underWay);
}

TEST_F(SendTrackerTest, AFileCutOffKeepsHowFarTheSenderHadComeAndWhy) {
    holds({{0, 0}});
    tracker.fromReceiver(zrposAt0, 100);
    holds({{0, 12'288}});
    tracker.look();
    tracker.ended(900, "lost carrier");
    const SentFile& cut = tracker.files()[0];
    EXPECT_EQ(cut.state, State::cut);
    EXPECT_EQ(cut.reached, 12'288);
    EXPECT_EQ(cut.beganMs, 100);
    EXPECT_EQ(cut.endedMs, 900);
    EXPECT_EQ(cut.reason, "lost carrier");
    // The files never reached were not sent, for the same reason.
    EXPECT_EQ(tracker.files()[1].state, State::waiting);
    EXPECT_EQ(tracker.files()[1].reason, "lost carrier");
}

// How far the sender had come is looked at as the cancel goes by, before
// the sender reads it and ends.
TEST_F(SendTrackerTest, AReceiverThatCancelsIsTheReason) {
    holds({{0, 0}});
    tracker.fromReceiver(zrposAt0, 100);
    holds({{0, 8'192}});
    tracker.fromReceiver(cancel, 200);
    openFiles.open.clear();
    tracker.ended(300, "");
    EXPECT_EQ(tracker.files()[0].state, State::cut);
    EXPECT_EQ(tracker.files()[0].reached, 8'192);
    EXPECT_EQ(tracker.files()[0].reason, receiverCancelled);
    EXPECT_EQ(tracker.files()[2].reason, receiverCancelled);
}

}  // namespace
}  // namespace dsz
