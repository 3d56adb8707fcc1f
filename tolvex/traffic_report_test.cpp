/*
 * Runs reportTraffic on a fake file system and environment and compares its text with exact totals
 * for one log. The fixture writes the configuration, the accounts and the log afresh for each test
 * and fixes the present time, so that a period such as 1d covers the same lines in every run. The
 * tests go from the whole log to shorter periods, the table of days and the refusals.
 */
#include "tolvex/traffic_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"

namespace tolvex {
namespace {

// A log across the year end, in the door's form: sessions of two nodes and
// a caller without an account, older lines without the year, one session
// across midnight of New Year's Eve, one the error trap ended, one killed
// (its process logged a new session without the end of the last), a dupe.
const char* const yearEndLog =
    "+ 20 Dec 10:00:00 [50] session: \"Marta Klein\", node 10, DOOR.SYS /n/DOOR.SYS, line local\r\n"
    "+ 20 Dec 10:00:05 [50] sent: /n/OUT/714b010A.MO0 (700, 70 CPS, node 10)\r\n"
    "+ 20 Dec 10:00:09 [50] done (node 10, end G, 1 min, S/R: 1/0 (700/0 bytes))\r\n"
    "+ 30 Dec 22:00:00 [100] session: \"Marta Klein\", node 10, DOOR.SYS /n/DOOR.SYS, line COM1, year 2026\r\n"
    "+ 30 Dec 22:00:10 [100] rcvd: /n/IN/a.pkt (1000, 100 CPS, node 10)\r\n"
    "+ 30 Dec 22:00:20 [100] rcvd: \"/n/IN/b (1).pkt\" (3000, 300 CPS, node 10, sent as \"b (1).pkt\")\r\n"
    "+ 30 Dec 22:00:30 [100] sent: /n/OUT/714b010A.TU1 (2000, 200 CPS, node 10)\r\n"
    "+ 30 Dec 22:00:40 [100] done (node 10, end G, 1 min, S/R: 1/2 (2000/4000 bytes))\r\n"
    "+ 31 Dec 23:59:50 [101] session: \"Marta Klein\", node 10, DOOR.SYS /n/DOOR.SYS, line COM1, year 2026\r\n"
    "+ 01 Jan 00:00:10 [101] rcvd: /n/IN/c.pkt (500, 50 CPS, node 10)\r\n"
    "? 01 Jan 00:00:20 [101] sent failed: /n/OUT/714b010A.WE0 (100, lost carrier, node 10)\r\n"
    "+ 01 Jan 00:00:30 [101] done (node 10, end G, 1 min, S/R: 0/1 (0/500 bytes))\r\n"
    "+ 01 Jan 10:00:00 [102] session: \"Joe Board\", node 3, DOOR.SYS /n/DOOR.SYS, line COM1, year 2027\r\n"
    "+ 01 Jan 10:00:10 [102] rcvd: /n/IN/d.pkt (100, 10 CPS, node 3)\r\n"
    "! 01 Jan 10:00:20 [102] failed: Disk Full (error 61 at location 9919)\r\n"
    "+ 01 Jan 10:00:21 [102] done (node 3, error, 1 min, S/R: 0/1 (0/100 bytes))\r\n"
    "? 02 Jan 09:00:00 [104] session: \"Nobody\", no account in tolvex.dat, DOOR.SYS /n/DOOR.SYS, line COM1, "
    "year 2027\r\n"
    "+ 02 Jan 09:00:01 [104] done (no node, end n, 0 min, S/R: 0/0 (0/0 bytes))\r\n"
    "+ 02 Jan 11:00:00 [103] session: \"Joe Board\", node 3, DOOR.SYS /n/DOOR.SYS, line COM1, year 2027\r\n"
    "+ 02 Jan 11:00:05 [103] dupe: /n/IN/d.pkt (100, node 3, first 2027-01-01)\r\n"
    "+ 02 Jan 12:00:00 [103] session: \"Joe Board\", node 3, DOOR.SYS /n/DOOR.SYS, line COM1, year 2027\r\n"
    "+ 02 Jan 12:00:30 [103] sent: /n/OUT/Tvnodes.714 (50, 0 CPS, node 3)\r\n"
    "+ 02 Jan 12:00:40 [103] done (node 3, end G, 1 min, S/R: 1/0 (50/0 bytes))\r\n";

class TrafficReportTest : public ::testing::Test {
protected:
    TrafficReportTest() {
        files.write("door.cfg", "C:\\NODE1\\DOOR.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
        // Both names differ from the log's "Marta Klein" and "Joe Board", so the expected lines
        // show that the account's name goes before the caller's.
        files.write("tolvex.dat", "marta klein,10\r\nJoe's Board,3\r\n");
        files.write("TOLVEX.LOG", yearEndLog);
    }

    // With a wrong exit code the report's text is printed too, so the reason for a refusal can be
    // read from the failed test.
    std::string report(const std::string& commandLine, int expectedExit = 0) {
        std::ostringstream out;
        EXPECT_EQ(reportTraffic(files, environment, commandLine, now, out), expectedExit) << out.str();
        return out.str();
    }

    platform::FakeFileSystem files;
    platform::FakeEnvironment environment;
    // Later than every line of the log; 1d counts back from here to 1 January, 13:00.
    const LogTime now{2027, 1, 2, 13, 0, 0};
    // Repeats the heading of listNodes word for word, so a change made there has to be made here
    // as well.
    const std::string header =
        "# node N sessions S failed F rcvd FILES files BYTES bytes sent FILES files BYTES bytes dupes D cps C last "
        "YYYY-MM-DD HH:MM account NAME\n";
};

TEST_F(TrafficReportTest, CountsEachNodeExactlyAcrossTheYearEnd) {
    // Node 3: process 102 failed by its "!" line, and the first session of 103 by the start of the
    // second, which makes 2 of 3. Its 50 bytes at 0 CPS stay out of the rate, leaving 100 bytes in
    // 10 seconds. Node 10: five files of 10 seconds each, 7200 bytes in 50 seconds, give 144; its
    // one failure is the file process 101 could not send.
    EXPECT_EQ(report("DOOR.CFG"),
              header +
                  "node 3 sessions 3 failed 2 rcvd 1 files 100 bytes sent 1 files 50 bytes dupes 1 cps 10 last "
                  "2027-01-02 12:00 account \"Joe's Board\"\n"
                  "node 10 sessions 3 failed 1 rcvd 3 files 4500 bytes sent 2 files 2700 bytes dupes 0 cps 144 last "
                  "2026-12-31 23:59 account \"marta klein\"\n");
}

TEST_F(TrafficReportTest, SinceADateOrSoManyDaysCountsThatPeriodAlone) {
    // From New Year's Day: the session across midnight began before it, but
    // its file came after it.
    const std::string fromNewYear =
        header +
        "node 3 sessions 3 failed 2 rcvd 1 files 100 bytes sent 1 files 50 bytes dupes 1 cps 10 last 2027-01-02 12:00 "
        "account \"Joe's Board\"\n"
        "node 10 sessions 0 failed 0 rcvd 1 files 500 bytes sent 0 files 0 bytes dupes 0 cps 50 last 2026-12-31 23:59 "
        "account \"marta klein\"\n";
    // Node 10 has failed 0 although its "sent failed" line lies in the period, because a failure
    // counts only with a session that started in it. Its last still shows that earlier start.
    EXPECT_EQ(report("DOOR.CFG --SINCE 2027-01-01"), fromNewYear);
    // d.pkt and process 102 fall before the start, so only the two sessions of process 103 remain.
    // The one file left was logged at 0 CPS, hence cps 0, and node 10 has no line at all. The
    // small "d" is taken like "D".
    EXPECT_EQ(report("DOOR.CFG --since 1d"),
              header +
                  "node 3 sessions 2 failed 1 rcvd 0 files 0 bytes sent 1 files 50 bytes dupes 1 cps 0 last "
                  "2027-01-02 12:00 account \"Joe's Board\"\n");
    // Reaches back to 3 December, before the first line of the log, so it must equal the report
    // without a period.
    EXPECT_EQ(report("DOOR.CFG --SINCE 30D"), report("DOOR.CFG"));
    // From 30 December, 13:00: the older session of node 10 is left out.
    EXPECT_NE(report("DOOR.CFG --SINCE 3D").find("node 10 sessions 2 failed 1 rcvd 3 files 4500 bytes sent 1 files "
                                                  "2000 bytes dupes 0 cps 163 "),
              std::string::npos);
}

TEST_F(TrafficReportTest, TheDaysTableHasABarOfBytesEachWay) {
    const std::string out = report("DOOR.CFG --DAYS");
    // The lines per node come first; only the table after them is compared.
    const std::string table = out.substr(out.find("# day"));
    const auto bar = [](int width) { return std::string(size_t(width), '#'); };
    // 4000 bytes, the largest amount, fill all 30 marks. 600 bytes come to 4.5 and show 4; 50 come
    // to less than one and show 1. 1 January adds both nodes, 500 and 100. 31 December saw a
    // session start but no file, so it has no line.
    EXPECT_EQ(table,
              "# day YYYY-MM-DD rcvd BYTES BAR sent BYTES BAR (a bar of 30 is 4000 bytes)\n"
              "day 2026-12-20 rcvd            0                                sent          700 " + bar(5) + "\n"
              "day 2026-12-30 rcvd         4000 " + bar(30) + " sent         2000 " + bar(15) + "\n"
              "day 2027-01-01 rcvd          600 " + bar(4) + std::string(26, ' ') + " sent            0\n"
              "day 2027-01-02 rcvd            0                                sent           50 " + bar(1) + "\n");
}

TEST_F(TrafficReportTest, ChangesNothingAndRefusesWhatItCannotRead) {
    const std::string log = files.read("TOLVEX.LOG");
    report("DOOR.CFG --DAYS");
    EXPECT_EQ(files.read("TOLVEX.LOG"), log);
    // The refusal names the option, not the value that could not be read.
    EXPECT_NE(report("DOOR.CFG --SINCE YESTERDAY", 1).find("Unknown option \"--SINCE\""), std::string::npos);
    EXPECT_NE(report("MISSING.CFG", 1).find("Cannot read "), std::string::npos);
    // A log switched off is refused with 1, while the log that does not exist yet, further down,
    // gives the heading and 0.
    environment.set("TOLVEX_LOG", "none");
    EXPECT_NE(report("DOOR.CFG", 1).find("The session log is off"), std::string::npos);
    // No log yet: no node has called.
    environment.set("TOLVEX_LOG", "NEW.LOG");
    EXPECT_EQ(report("DOOR.CFG"), header);
}

}  // namespace
}  // namespace tolvex
