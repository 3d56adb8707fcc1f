/*
 * Literal log text goes through parseLog and the single-event readers, and the results are
 * compared with written-out values. The year tests turn the parsed lines into days with daysOf, so
 * a wrong year shows as a wrong date and a dropped line as a shorter list. `now` is passed in by
 * each test, so no result depends on the day of the run.
 */
#include "tolvex/log_reader.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

std::vector<std::string> daysOf(const std::vector<LogLine>& lines) {
    std::vector<std::string> days;
    for (const LogLine& line : lines) days.push_back(dayText(line.when));
    return days;
}

TEST(LogReader, EachLineTakesItsSessionsYearAndTheNextAfterTheYearEnd) {
    const std::string log =
        "+ 31 Dec 23:59:00 [7] session: \"A\", node 1, line local, year 2026\r\n"
        "+ 31 Dec 23:59:30 [8] session: \"B\", node 2, line local, year 2026\r\n"
        "+ 01 Jan 00:00:01 [7] rcvd: /in/a (1, 1 CPS, node 1)\r\n"
        "+ 31 Dec 23:59:59 [8] sent: /out/b (1, 1 CPS, node 2)\r\n"  // a slower node's line, written late
        "+ 01 Jan 00:00:02 [9] done (no node, end n, 0 min, S/R: 0/0 (0/0 bytes))\r\n";
    // The log gives its own years, so 2030 must not show. Pid 7's January comes before its
    // session's December and becomes 2027, while pid 8's December line, though written later,
    // stays 2026. Pid 9 has no session line and still lands in 2027.
    EXPECT_EQ(daysOf(parseLog(log, LogTime{2030, 6, 1})),
              (std::vector<std::string>{"2026-12-31", "2026-12-31", "2027-01-01", "2026-12-31", "2027-01-01"}));
}

TEST(LogReader, AnOlderLogWithoutYearsCountsBackFromItsLastLine) {
    const std::string log =
        "+ 30 Nov 10:00:00 [1] session: \"A\", node 1, line local\r\n"
        "+ 28 Dec 10:00:00 [1] done (node 1, end G, 0 min, S/R: 0/0 (0/0 bytes))\r\n"
        "+ 02 Jan 10:00:00 [2] session: \"A\", node 1, line local\r\n";
    EXPECT_EQ(daysOf(parseLog(log, LogTime{2027, 3, 1})),
              (std::vector<std::string>{"2026-11-30", "2026-12-28", "2027-01-02"}));
    // A last line later in the year than today is last year's.
    EXPECT_EQ(daysOf(parseLog(log, LogTime{2027, 1, 1})),
              (std::vector<std::string>{"2025-11-30", "2025-12-28", "2026-01-02"}));
    // Lines before the first year given count back from it.
    EXPECT_EQ(daysOf(parseLog(std::string(log) + "+ 03 Jan 10:00:00 [3] session: \"A\", node 1, year 2031\r\n",
                              LogTime{2040, 1, 1})),
              (std::vector<std::string>{"2030-11-30", "2030-12-28", "2031-01-02", "2031-01-03"}));
}

TEST(LogReader, WhatIsNoLogLineIsLeftOut) {
    const std::string log =
        "garbage\r\n"
        "+ 99 Foo 10:00:00 [1] x\r\n"
        "+ 01 Jan 10:00:00 [] x\r\n"
        "+ 01 Jan 10:00:00 [12345678901234] x\r\n"
        "\r\n"
        "? 01 Jan 10:00:00 [5] kept: /out/a (not confirmed sent, node 1)\r\n";
    const std::vector<LogLine> lines = parseLog(log, LogTime{2027, 6, 1});
    // ASSERT, as lines[0] below needs a line to be there.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, '?');
    EXPECT_EQ(lines[0].pid, 5);
    EXPECT_EQ(pathEvent(lines[0].event, "kept"), "/out/a");
}

TEST(LogEvents, FileLinesGiveTheirFieldsWhateverTheNameHolds) {
    // The quoted name holds a field list of its own; only the one after the closing quote counts,
    // so the node is 10 and not 9.
    const auto file = fileEvent("rcvd: \"/in/a (5, 5 CPS, node 9).pkt\" (1000, 20 CPS, node 10, sent as \"x, y\")",
                                "rcvd");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path, "/in/a (5, 5 CPS, node 9).pkt");
    EXPECT_EQ(file->bytes, 1000);
    EXPECT_EQ(file->charactersPerSecond, 20);
    EXPECT_EQ(file->node, "10");
    EXPECT_EQ(fileEvent("sent: /out/b (7, 1 CPS, no node)", "sent")->node, "");
    EXPECT_FALSE(fileEvent("rcvd: the driver ended with status 1", "rcvd"));
    EXPECT_FALSE(fileEvent("rcvd failed: /in/a (1, lost carrier, node 1)", "rcvd"));
    EXPECT_EQ(nodeOfFileLine("rcvd failed: /in/a (1, lost carrier, node 1)", "rcvd failed"), "1");
    EXPECT_EQ(sessionNode("session: \"A \\\", node 9\", node 10, DOOR.SYS x"), "10");
    EXPECT_EQ(sessionCaller("session: \"A \\\", node 9\", node 10, DOOR.SYS x"), "A \", node 9");
    EXPECT_FALSE(sessionNode("session: \"A\", no account in tolvex.dat, DOOR.SYS x"));
}

}  // namespace
}  // namespace tolvex
