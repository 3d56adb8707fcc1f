/*
 * Pins down the text form of transfer log entries and what is worked out from them. Many cases
 * build an entry, format it, parse the line and compare, so writing and reading must agree, while
 * literal lines fix the exact text as well. The others read a whole log file, judge whether a file
 * went whole, and work out a file's own rate. Entries are filled by position, in the order the
 * fields stand on a line, so moving a field in the struct would upset these tests.
 */
#include "dsz_common/transfer_log.h"

#include <gtest/gtest.h>

#include "platform/fake/scratch_directory.h"

namespace tolvex {
namespace {

TEST(TransferLog, LinesOfOtherDriversAndOurOwnReadBack) {
    TransferLogEntry ours{'Z', 4096, 38400, 3600, 0, 0, 1024, "/srv/bbs/out/714b010A.MO0", 0};
    const struct {
        std::string line;
        char status;
        int64_t bytes;
        std::string path;
    } cases[] = {
        {formatLogLine(ours), 'Z', 4096, "/srv/bbs/out/714b010A.MO0"},
        {"Z  46532 19200 bps 1837 cps   0 errors     0  1024 C:\\OUT\\714B010A.MO0 -1", 'Z', 46532,
         "C:\\OUT\\714B010A.MO0"},
        {"E      0 38400 bps    0 cps   3 errors     2  1024 /out/with  two blanks.pkt 123", 'E', 0,
         "/out/with  two blanks.pkt"},
    };
    // Runs of blanks between fields are skipped, but blanks within a path must survive, as the two
    // in the third case show.
    for (const auto& c : cases) {
        const auto entry = parseLogLine(c.line);
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->status, c.status);
        EXPECT_EQ(entry->bytes, c.bytes);
        EXPECT_EQ(entry->path, c.path);
    }
    // In turn: nothing, a status alone, a line cut after the speed, a size that is no number, and
    // a wrong word where bps belongs.
    for (const char* garbage : {"", "Z", "Z 12 38400 bps", "Z x 38400 bps 1 cps 0 errors 0 1024 /a 0",
                                "Z 12 38400 baud 1 cps 0 errors 0 1024 /a 0"}) {
        EXPECT_FALSE(parseLogLine(garbage)) << garbage;
    }
}

// The status alone decides, and its letter case counts: 'S' is whole and 's' is not. A size of 0
// changes nothing, so an empty file with 'Z' still counts as sent.
TEST(TransferLog, WholeFilesCountAsSentThoseOfNoBytesToo) {
    const struct {
        char status;
        int64_t bytes;
        bool sent;
    } cases[] = {{'Z', 1, true},  {'X', 10, true}, {'E', 10, false}, {'L', 10, false}, {'s', 10, false},
                 {'Z', 0, true},  {'S', 10, true}, {'E', 0, false},  {'L', 0, false},  {'s', 0, false}};
    for (const auto& c : cases) {
        TransferLogEntry e;
        e.status = c.status;
        e.bytes = c.bytes;
        EXPECT_EQ(wentWhole(e), c.sent) << c.status << ' ' << c.bytes;
    }
}

TEST(TransferLog, AMissingLogIsToldApartFromAnEmptyOne) {
    platform::testing::ScratchDirectory folder;
    EXPECT_FALSE(readTransferLog("DSZLOG.TXT"));
    folder.write("DSZLOG.TXT", "");
    ASSERT_TRUE(readTransferLog("DSZLOG.TXT"));
    EXPECT_TRUE(readTransferLog("DSZLOG.TXT")->empty());
    // Mixes both line ends and puts a line that does not parse in the middle: it is skipped, and
    // the entries on either side of it are still read.
    folder.write("DSZLOG.TXT", "Z 5 0 bps 5 cps 0 errors 0 1024 /a/b 0\r\nnoise\r\ns 0 0 bps 0 cps 0 errors 0 1024 /a/c 0\n");
    const auto entries = readTransferLog("DSZLOG.TXT");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].path, "/a/b");
    EXPECT_EQ((*entries)[1].status, 's');
}

}  // namespace
}  // namespace tolvex

namespace tolvex {
namespace {

TEST(TransferLog, TheSendersNameRidesAfterTheSerialNumberAndReadsBackWhateverItHolds) {
    TransferLogEntry stored{'Z', 70000, 38400, 3500, 0, 0, 1024, "/srv/node 1/in/PACKET.PKT.0", 0, "PACKET.PKT"};
    const std::string line = formatLogLine(stored);
    EXPECT_EQ(line, "Z 70000 38400 bps 3500 cps 0 errors 0 1024 /srv/node 1/in/PACKET.PKT.0 0 sent=PACKET.PKT");
    // A blank or tab left as it is would split the word, and a percent sign must come back as
    // itself.
    for (const std::string name : {"PACKET.PKT", "with blank.zip", "100%.txt", "tab\there"}) {
        stored.sentName = name;
        const auto entry = parseLogLine(formatLogLine(stored));
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->sentName, name);
        EXPECT_EQ(entry->path, stored.path);
        EXPECT_EQ(entry->serial, 0);
    }
    // Without the word, and with a path whose last word only looks like it.
    const auto plain = parseLogLine("Z 5 0 bps 5 cps 0 errors 0 1024 /a/sent=b 7");
    // Only words after the serial number are extras. Here 7 comes last, so what stands between the
    // block size and it, sent=b included, is the path.
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->path, "/a/sent=b");
    EXPECT_EQ(plain->sentName, "");
    const auto odd = parseLogLine("Z 5 0 bps 5 cps 0 errors 0 1024 /a/b sent=c 7");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->path, "/a/b sent=c");
    EXPECT_EQ(odd->serial, 7);
}

}  // namespace
}  // namespace tolvex

namespace tolvex {
namespace {

TEST(TransferLog, NoNameCanMakeALineOrAWordOfItsOwn) {
    // After the line feed stands a complete, well-formed entry. Written raw, it would read back as
    // a second file sent.
    const std::string forger = "/out/714b010A.Q\nZ 5 38400 bps 5 cps 0 errors 0 1024 /out/714b010A.BIG 0";
    // A name that already holds %41 must not come back with an A (0x41) in its place.
    for (const std::string& path : {forger, std::string("/in/cr\rhere"), std::string("/in/\x1b]2;x\x07.pkt"),
                                   std::string("/in/100%41.txt"), std::string("/in/del\x7f")}) {
        TransferLogEntry e{'Z', 5, 38400, 5, 0, 0, 1024, path, 0, "as sent\n%"};
        const std::string line = formatLogLine(e);
        EXPECT_EQ(line.find_first_of("\r\n\x1b\x07\x7f"), std::string::npos) << line;
        const auto back = parseLogLine(line);
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(back->path, path);
        EXPECT_EQ(back->sentName, "as sent\n%");
        EXPECT_EQ(back->bytes, 5);
    }
}

TEST(TransferLog, EachFilesTimesRideAfterTheSerialNumberAndUnknownWordsAreLeftAlone) {
    TransferLogEntry e{'Z', 700, 38400, 350, 0, 0, 1024, "/in/a b.pkt", 3};
    e.beganMs = 1798848000123;
    e.endedMs = 1798848002123;
    const std::string line = formatLogLine(e);
    EXPECT_EQ(line, "Z 700 38400 bps 350 cps 0 errors 0 1024 /in/a b.pkt 3 began=1798848000123 ended=1798848002123");
    // The unknown word must neither make the parse fail nor end up in the path.
    const auto back = parseLogLine(line + " later=whatever");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, "/in/a b.pkt");
    EXPECT_EQ(back->serial, 3);
    EXPECT_EQ(back->beganMs, e.beganMs);
    EXPECT_EQ(back->endedMs, e.endedMs);
    // A line of a driver that knows none of them reads as before.
    const auto plain = parseLogLine("Z 700 38400 bps 350 cps 0 errors 0 1024 /in/a b.pkt 3");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->beganMs, 0);
    EXPECT_EQ(plain->path, "/in/a b.pkt");
}

// What a receive tells of a file beyond its bytes reads back word for word.
TEST(TransferLog, AReceivedFilesOwnWordsReadBack) {
    TransferLogEntry e{'E', 1258291, 0, 4000, 0, 0, 1024, "/in/big zip", 0};
    e.announcedSize = 2097152;
    e.reason = "carrier";
    e.keptBytes = 1258291;
    e.droppedBytes = 4096;
    e.droppedBecause = "crc";
    e.resumedFrom = 1024;
    e.firstReceivedMs = 1798848000123;
    e.freeKilobytes = 300;
    e.floorKilobytes = 2048;
    const std::string line = formatLogLine(e);
    // Fields left unset, such as the begin and end times, write no word at all.
    EXPECT_EQ(line,
              "E 1258291 0 bps 4000 cps 0 errors 0 1024 /in/big zip 0 size=2097152 reason=carrier free=300 floor=2048 "
              "dupe=1798848000123 resumed=1024 kept=1258291 dropped=4096 because=crc");
    const auto back = parseLogLine(line);
    ASSERT_TRUE(back);
    // Formatting the parsed entry again compares all the words at once.
    EXPECT_EQ(formatLogLine(*back), line);
    EXPECT_FALSE(wentWhole(*back));
    EXPECT_TRUE(wentWhole(TransferLogEntry{'Z', 0, 0, 0, 0, 0, 1024, "/in/empty", 0}));
}

}  // namespace
}  // namespace tolvex

namespace tolvex {
namespace {

TEST(TransferLog, AFileOfItsOwnRateTookAtLeastAMillisecond) {
    TransferLogEntry e;
    e.bytes = 700;
    // With no times set the span counts as 1 ms: 700 * 1000 / 1.
    EXPECT_EQ(ownCharactersPerSecond(e), 700'000);
    e.beganMs = 10;
    e.endedMs = 2010;
    // 2010 - 10 is 2000 ms, and 700 * 1000 / 2000 is 350.
    EXPECT_EQ(ownCharactersPerSecond(e), 350);
    e.resumedFrom = 800;  // more than the bytes: nothing moved
    EXPECT_EQ(ownCharactersPerSecond(e), 0);
    // Resumed at a million: the bytes beyond it over five minutes.
    TransferLogEntry resumed{'E', 2'850'000, 38400, 9000, 2, 0, 1024, "/out/714b010A.BIG", 0};
    resumed.beganMs = 1798848000000;
    resumed.endedMs = 1798848300000;
    resumed.resumedFrom = 1'000'000;
    // 2850000 - 1000000 bytes in 300 seconds, rounded down to 6166; the 9000 written in the entry
    // plays no part.
    EXPECT_EQ(ownCharactersPerSecond(resumed), 1'850'000 / 300);
}

}  // namespace
}  // namespace tolvex
