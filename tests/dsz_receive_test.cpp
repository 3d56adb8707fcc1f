// dsz receiving from the real lrzsz sz over a line the test relays, and cuts
// where it chooses: after so many bytes from the sender. What a dropped
// call leaves (a piece), what the next call makes of it (a resume, or a
// start from byte 0 for every reason there is), duplicates, the free-space
// floor, undated senders and empty files.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mount.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/real_file_system.h"
#include "tests/door_harness_for_tests.h"
#include "dsz_common/driver_progress.h"
#include "dsz_common/receive_history.h"
#include "dsz_common/receive_store.h"
#include "dsz_common/transfer_log.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;
using Entries = std::vector<tolvex::TransferLogEntry>;

// A fixed time for the files the sender offers (2026-12-20 10:00 UTC).
const auto offeredTime = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1797760800)));

struct Call {
    int dsz = -1;
    int peer = -1;
    size_t carried = 0;  // bytes from the sender to dsz
    Entries log;         // this call's DSZLOG lines
};

// The size of the largest file below `folder`: the one a receive is writing.
size_t largestFileIn(const fs::path& folder) {
    size_t largest = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file(error)) largest = std::max<size_t>(largest, entry->file_size(error));
    }
    return largest;
}

class DszReceive : public ::testing::Test {
public:
    DszReceive() {
        // dsz may end before the relay's last bytes reach it.
        signal(SIGPIPE, SIG_IGN);
        fs::create_directories(in);
        fs::create_directories(peer);
    }

    // A file for the sender, dated as given (0: no date).
    void offer(const std::string& name, const std::string& bytes,
               std::optional<fs::file_time_type> when = offeredTime) {
        writeFile(peer / name, bytes);
        fs::last_write_time(peer / name, when.value_or(std::chrono::file_clock::from_sys(std::chrono::sys_seconds{})));
    }

    // One call: dsz receiving from `sz -q files...` for `node`, the line
    // dropped after `cutAfter` bytes from the sender (0: never).
    Call call(const std::vector<std::string>& files, const std::string& node = "10", size_t cutAfter = 0) {
        fs::remove(log);
        int toDsz[2], toPeer[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, toDsz), 0);
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, toPeer), 0);
        Launch driver;
        driver.argv = {DSZ_BINARY, "port", "1", "rz", "IN"};
        driver.folder = root.path();
        driver.input = driver.output = toDsz[1];
        driver.errorLog = root.path() / "dsz-stderr.txt";
        driver.environment = {{"DSZLOG", log.string()}, {"TOLVEX_NODE", node}};
        for (const auto& [name, value] : environment) driver.environment[name] = value;
        Launch sender;
        sender.argv = {"sz", "-q"};
        sender.argv.insert(sender.argv.end(), files.begin(), files.end());
        sender.folder = peer;
        sender.input = sender.output = toPeer[1];
        sender.errorLog = root.path() / "peer-stderr.txt";
        Process dsz(driver);
        Process program(sender);
        close(toDsz[1]);
        close(toPeer[1]);
        setNonBlocking(toDsz[0]);
        setNonBlocking(toPeer[0]);
        Call result;
        Outgoing down{toDsz[0], {}}, up{toPeer[0], {}};
        bool cut = false;
        std::string held;  // beyond this round's share of the line
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((dsz.running() || program.running()) && std::chrono::steady_clock::now() < guard) {
            pollfd ends[2] = {{toDsz[0], POLLIN, 0}, {toPeer[0], POLLIN, 0}};
            poll(ends, 2, 20);
            if (bytesPerRound > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!cut) {
                std::string fromPeer = held + readAvailable(toPeer[0]);
                held.clear();
                if (bytesPerRound > 0 && fromPeer.size() > bytesPerRound) {
                    held = fromPeer.substr(bytesPerRound);
                    fromPeer.resize(bytesPerRound);
                }
                if (cutAfter > 0 && result.carried + fromPeer.size() >= cutAfter) {
                    fromPeer.resize(cutAfter - result.carried);
                    cut = true;
                }
                result.carried += fromPeer.size();
                if (onCarried && !fromPeer.empty()) onCarried(result.carried, dsz);
                down.pending += fromPeer;
                down.flush();
                up.pending += readAvailable(toDsz[0]);
                up.flush();
                if (cut) {
                    // The line drops: both ends lose it at once, once the
                    // receiver has written most of what crossed it, so that
                    // what a piece holds does not hang on how far behind the
                    // line rz ran on this machine.
                    while (largestFileIn(in) < cutAfter * 9 / 10 && dsz.running() &&
                           std::chrono::steady_clock::now() < guard) {
                        pollfd back = {toDsz[0], POLLIN, 0};
                        poll(&back, 1, 20);
                        down.flush();
                        up.pending += readAvailable(toDsz[0]);
                        up.flush();
                    }
                    down.flush();
                    close(toDsz[0]);
                    close(toPeer[0]);
                }
            }
        }
        if (!cut) {
            close(toDsz[0]);
            close(toPeer[0]);
        }
        result.dsz = dsz.wait();
        result.peer = program.wait();
        result.log = tolvex::readTransferLog(log.string()).value_or(Entries{});
        return result;
    }

    std::vector<tolvex::Piece> pieces() {
        platform::RealFileSystem files;
        return tolvex::ReceiveStore(files, fs::canonical(in).string()).pieces();
    }
    // IN's files, the driver's own hidden folder aside.
    Files mail() const { return mailIn(in); }

    ScratchDirectory root;
    fs::path in = root.path() / "IN";
    fs::path peer = root.path() / "peer";
    fs::path log = root.path() / "DSZLOG.TXT";
    std::map<std::string, std::string> environment;
    // Called as the sender's bytes go across, with how many have.
    std::function<void(size_t carried, Process& dsz)> onCarried;
    // A slow line: at most this many bytes from the sender each round of
    // 20 ms (0: as fast as they come).
    size_t bytesPerRound = 0;
};

constexpr size_t bigSize = 2 * 1024 * 1024;
constexpr size_t sixtyPercent = bigSize * 6 / 10;

TEST_F(DszReceive, AFileCutAt60PercentIsResumedOnTheNextCallAndArrivesWhole) {
    const std::string big = randomBytes(bigSize, 21);
    offer("big.zip", big);
    const Call first = call({"big.zip"}, "10", sixtyPercent);
    EXPECT_NE(first.dsz, 0);
    EXPECT_TRUE(mail().empty());
    ASSERT_EQ(first.log.size(), 1u) << readFile(root.path() / "dsz-stderr.txt");
    EXPECT_EQ(first.log[0].status, 'L');
    EXPECT_EQ(first.log[0].reason, "carrier");
    EXPECT_EQ(first.log[0].announcedSize, int64_t(bigSize));
    const std::vector<tolvex::Piece> held = pieces();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(first.log[0].keptBytes, int64_t(held[0].bytes));
    EXPECT_GT(held[0].bytes, bigSize / 2);
    EXPECT_EQ(readFile(held[0].data), big.substr(0, held[0].bytes));

    const Call second = call({"big.zip"});
    EXPECT_EQ(second.dsz, 0);
    EXPECT_EQ(second.peer, 0);
    EXPECT_EQ(mail(), (Files{{"big.zip", big}}));
    // Only the rest went across, from the last whole kilobyte of the piece.
    EXPECT_LT(second.carried, bigSize / 2);
    ASSERT_EQ(second.log.size(), 1u);
    EXPECT_EQ(second.log[0].status, 'Z');
    EXPECT_EQ(second.log[0].resumedFrom, int64_t(held[0].bytes & ~uint64_t(1023)));
    EXPECT_TRUE(pieces().empty());
}

// Anything but the same node, name, size and time, and bytes the sender's
// CRC agrees with, starts from byte 0.
TEST_F(DszReceive, EveryOtherOfferStartsFromByteZero) {
    struct Case {
        const char* why;
        const char* because;  // the DSZLOG's word for the dropped piece; none for another node's
        std::function<void(DszReceive&)> change;
        const char* node = "10";
    };
    const std::string big = randomBytes(bigSize, 22);
    const Case cases[] = {
        {"another node", nullptr, [](DszReceive&) {}, "11"},
        {"another size", "size", [&](DszReceive& t) { t.offer("big.zip", big + "more"); }},
        {"another time", "time",
         [&](DszReceive& t) { t.offer("big.zip", big, offeredTime + std::chrono::hours(1)); }},
        {"no time", "notime", [&](DszReceive& t) { t.offer("big.zip", big, std::nullopt); }},
        {"other bytes", "crc",
         [&](DszReceive& t) {
             std::string other = big;
             other[1000] ^= 0x55;
             t.offer("big.zip", other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(in);
        fs::create_directories(in);
        offer("big.zip", big);
        call({"big.zip"}, "10", sixtyPercent);
        ASSERT_EQ(pieces().size(), 1u);
        c.change(*this);
        const std::string sent = readFile(peer / "big.zip");
        const Call next = call({"big.zip"}, c.node);
        EXPECT_EQ(next.dsz, 0);
        EXPECT_EQ(mail(), (Files{{"big.zip", sent}}));
        EXPECT_GE(next.carried, sent.size());
        ASSERT_EQ(next.log.size(), 1u);
        EXPECT_EQ(next.log[0].status, 'Z');
        EXPECT_EQ(next.log[0].resumedFrom, 0);
        if (c.because) {
            EXPECT_EQ(next.log[0].droppedBecause, c.because);
            EXPECT_GT(next.log[0].droppedBytes, 0);
            EXPECT_TRUE(pieces().empty());
        } else {
            // Node 10's piece is its own, for its own next call.
            ASSERT_EQ(pieces().size(), 1u);
            EXPECT_EQ(pieces()[0].file.node, "10");
        }
    }
}

TEST_F(DszReceive, AFileSentAgainAfterTheTosserEmptiedInIsADuplicate) {
    offer("mail.pkt", randomBytes(30'000, 23));
    const Call first = call({"mail.pkt"});
    ASSERT_EQ(first.dsz, 0);
    ASSERT_EQ(mail().size(), 1u);
    fs::remove(in / "mail.pkt");  // tossed

    const Call again = call({"mail.pkt"});
    EXPECT_EQ(again.dsz, 0);
    EXPECT_EQ(again.peer, 0);  // the sender heard it arrived, and stops sending it
    EXPECT_TRUE(mail().empty());
    ASSERT_EQ(again.log.size(), 1u);
    EXPECT_EQ(again.log[0].status, 's');
    EXPECT_GE(again.log[0].firstReceivedMs, first.log[0].beganMs);
    EXPECT_LE(again.log[0].firstReceivedMs, first.log[0].endedMs);
    EXPECT_LE(again.log[0].firstReceivedMs, again.log[0].beganMs);

    // From another node it is that node's mail.
    EXPECT_EQ(call({"mail.pkt"}, "11").log.at(0).status, 'Z');
    EXPECT_EQ(mail().size(), 1u);
    // The same name with other bytes is new mail, stored beside the other.
    const std::string newer = randomBytes(30'000, 24);
    offer("mail.pkt", newer);
    const Call renewed = call({"mail.pkt"});
    EXPECT_EQ(renewed.log.at(0).status, 'Z');
    EXPECT_EQ(mail().at("mail.pkt.0"), newer);
}

TEST_F(DszReceive, TheSameNameTwiceInOneBatchIsNameAndNameDotZero) {
    fs::create_directories(peer / "a");
    fs::create_directories(peer / "b");
    writeFile(peer / "a" / "dup.txt", "the first");
    writeFile(peer / "b" / "dup.txt", "the second");
    const Call both = call({"a/dup.txt", "b/dup.txt"});
    EXPECT_EQ(both.dsz, 0);
    EXPECT_EQ(mail(), (Files{{"dup.txt", "the first"}, {"dup.txt.0", "the second"}}));
}

TEST_F(DszReceive, AnUndatedSenderCutInItsSecondFileKeepsTheFirst) {
    offer("first.pkt", randomBytes(3000, 25), std::nullopt);
    offer("second.zip", randomBytes(bigSize, 26), std::nullopt);
    const Call cut = call({"first.pkt", "second.zip"}, "10", 3000 + sixtyPercent);
    EXPECT_EQ(mail(), (Files{{"first.pkt", readFile(peer / "first.pkt")}}));
    ASSERT_EQ(cut.log.size(), 2u);
    EXPECT_EQ(cut.log[0].status, 'Z');
    EXPECT_EQ(cut.log[0].bytes, 3000);
    EXPECT_EQ(cut.log[1].status, 'L');
    EXPECT_GT(cut.log[1].bytes, 0);
    // Without a time no offer could be told to be this file again.
    EXPECT_EQ(cut.log[1].keptBytes, 0);
    EXPECT_TRUE(pieces().empty());
    // Each line its own times, in the order the files went.
    EXPECT_LE(cut.log[0].beganMs, cut.log[0].endedMs);
    EXPECT_LE(cut.log[0].endedMs, cut.log[1].beganMs);
}

TEST_F(DszReceive, AnEmptyFileIsAFile) {
    offer("empty.flg", "");
    const Call empty = call({"empty.flg"});
    EXPECT_EQ(empty.dsz, 0);
    EXPECT_EQ(mail(), (Files{{"empty.flg", ""}}));
    ASSERT_EQ(empty.log.size(), 1u);
    EXPECT_EQ(empty.log[0].status, 'Z');
    EXPECT_TRUE(tolvex::wentWhole(empty.log[0]));
}

// IN on a small file system of its own with a floor: a small file arrives,
// a big one is refused before its data (the sender keeps it and goes on
// with the next), and nothing is left behind.
TEST_F(DszReceive, AFileThatWouldTakeInBelowTheFloorIsRefusedAndTheBatchGoesOn) {
    if (mount("tmpfs", in.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{in};
    environment["TOLVEX_MINFREE"] = "1024";
    offer("small.pkt", randomBytes(100'000, 27));
    offer("big.zip", randomBytes(3'500'000, 28));
    offer("after.pkt", randomBytes(50'000, 29));
    const Call floor = call({"small.pkt", "big.zip", "after.pkt"});
    EXPECT_EQ(floor.peer, 0);
    EXPECT_EQ(floor.dsz, 1);  // not every file came
    EXPECT_EQ(mail(), (Files{{"small.pkt", readFile(peer / "small.pkt")}, {"after.pkt", readFile(peer / "after.pkt")}}));
    ASSERT_EQ(floor.log.size(), 3u);
    EXPECT_EQ(floor.log[1].status, 's');
    EXPECT_EQ(floor.log[1].reason, "minfree");
    EXPECT_EQ(floor.log[1].announcedSize, 3'500'000);
    EXPECT_EQ(floor.log[1].floorKilobytes, 1024);
    EXPECT_GT(floor.log[1].freeKilobytes, 0);
    EXPECT_LT(floor.log[1].freeKilobytes, 4096);
    EXPECT_LT(floor.carried, 400'000u);  // none of its data came
    EXPECT_NE(readFile(root.path() / "peer-stderr.txt").find("skipped: big.zip"), std::string::npos);
    EXPECT_TRUE(pieces().empty());
}

// Another process fills the disk during a file (lrzsz's rz does not even
// notice its writes failing): the file never counts as received, its piece
// goes, as the space is what ran out, and the batch ends.
TEST_F(DszReceive, AFileTheDiskRanOutForLeavesNoPiece) {
    if (mount("tmpfs", in.c_str(), "tmpfs", 0, "size=3m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{in};
    environment["TOLVEX_MINFREE"] = "0";
    offer("big.zip", randomBytes(1'400'000, 30));
    offer("after.pkt", "never offered");
    onCarried = [&](size_t carried, Process&) {
        if (carried < 300'000 || fs::exists(in / "filler")) return;
        std::ofstream(in / "filler", std::ios::binary) << std::string(3'000'000, 'f');
    };
    const Call full = call({"big.zip", "after.pkt"});
    EXPECT_NE(full.dsz, 0);
    EXPECT_FALSE(fs::exists(in / "big.zip"));
    EXPECT_FALSE(fs::exists(in / "after.pkt"));
    ASSERT_FALSE(full.log.empty()) << readFile(root.path() / "dsz-stderr.txt");
    EXPECT_EQ(full.log[0].status, 'E');
    EXPECT_EQ(full.log[0].reason, "space");
    EXPECT_EQ(full.log[0].keptBytes, 0);
    EXPECT_TRUE(pieces().empty());
    for (const auto& entry : fs::directory_iterator(in)) {
        EXPECT_TRUE(entry.path().filename() == "filler" || entry.path().filename() == ".tolvex") << entry.path();
    }
}

// On a slow line the progress a receive tells the door carries the rate the
// file grows at, where rz tells none.
TEST_F(DszReceive, TheProgressOfASlowReceiveTellsItsRate) {
    offer("slow.zip", randomBytes(600'000, 31));
    bytesPerRound = 4096;  // some 200 KB/s: the file takes seconds
    const Call slow = call({"slow.zip"});
    EXPECT_EQ(slow.dsz, 0);
    int64_t fastest = 0;
    std::istringstream lines(readFile(root.path() / "dsz-stderr.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (const auto progress = tolvex::parseProgressLine(line)) fastest = std::max(fastest, progress->charactersPerSecond);
    }
    EXPECT_GT(fastest, 0) << readFile(root.path() / "dsz-stderr.txt");
    ASSERT_EQ(slow.log.size(), 1u);
    EXPECT_GT(slow.log[0].charactersPerSecond, 0);
    EXPECT_LT(slow.log[0].charactersPerSecond, 600'000);  // its own time, not a batch's second
}

// The door ends its driver (the sysop's stop key, the stall stop) with a
// termination signal: the file under way gets its own line, with the bytes
// that came and the reason, and its piece is kept.
TEST_F(DszReceive, AReceiveToldToEndLogsItsFileAndKeepsThePiece) {
    offer("big.zip", randomBytes(bigSize, 32));
    bool told = false;
    onCarried = [&](size_t carried, Process& dsz) {
        if (told || carried < sixtyPercent) return;
        told = true;
        kill(dsz.pid(), SIGTERM);
    };
    const Call stopped = call({"big.zip"});
    EXPECT_TRUE(told);
    EXPECT_NE(stopped.dsz, 0);
    EXPECT_TRUE(mail().empty());
    ASSERT_EQ(stopped.log.size(), 1u) << readFile(root.path() / "dsz-stderr.txt");
    EXPECT_EQ(stopped.log[0].status, 'E');
    EXPECT_EQ(stopped.log[0].reason, "stopped");
    EXPECT_GT(stopped.log[0].bytes, 0);
    EXPECT_EQ(stopped.log[0].keptBytes, stopped.log[0].bytes);
    ASSERT_EQ(pieces().size(), 1u);
    EXPECT_EQ(readFile(pieces()[0].data), readFile(peer / "big.zip").substr(0, pieces()[0].bytes));
}

}  // namespace
}  // namespace e2e
