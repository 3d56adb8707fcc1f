#include "dsz/progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsz {
namespace {

using namespace std::chrono_literals;

class ProgressReportTest : public ::testing::Test {
protected:
    void after(std::chrono::milliseconds step) {
        now += step;
        report.sayWhenDue();
    }
    std::vector<std::string> takeSaid() { return std::exchange(said, {}); }

    ProgressReport::Clock::time_point now{};
    std::vector<std::string> said;
    ProgressReport report{[this](const std::string& line) { said.push_back(line); }, [this] { return now; }};
};

// However this driver learns the bytes, the rate is the bytes of the file
// since it was first told, over the time since then.
TEST_F(ProgressReportTest, TheRateIsTheFilesOwnBytesOverItsOwnTime) {
    EXPECT_EQ(takeSaid(), (std::vector<std::string>{"#progress 0 0 0 "}));
    report.reached("slow.pkt", 0, 0);
    after(1000ms);
    report.reached("slow.pkt", 3000, 0);
    after(250ms);
    report.reached("slow.pkt", 3750, 0);
    after(250ms);
    // A file resumed at 1000: the rate counts from there.
    report.reached("next.pkt", 1000, 1);
    after(2000ms);
    report.reached("next.pkt", 5000, 1);
    after(250ms);
    EXPECT_EQ(takeSaid(), (std::vector<std::string>{"#progress 0 0 0 slow.pkt", "#progress 0 3000 3000 slow.pkt",
                                                    "#progress 0 3750 3000 slow.pkt", "#progress 1 1000 0 next.pkt",
                                                    "#progress 1 5000 2000 next.pkt"}));
}

// A transfer that stands still shows its rate falling, and the bytes it had.
TEST_F(ProgressReportTest, TheRateFallsWhileTheTransferStandsStill) {
    takeSaid();
    report.reached("stuck.pkt", 0, 0);
    after(1000ms);
    report.reached("stuck.pkt", 4000, 0);
    after(250ms);
    report.reached("stuck.pkt", 3000, 0);  // a look that finds it further back
    after(750ms);
    report.reached("stuck.pkt", 4000, 0);
    after(250ms);
    EXPECT_EQ(takeSaid(), (std::vector<std::string>{"#progress 0 0 0 stuck.pkt", "#progress 0 4000 4000 stuck.pkt",
                                                    "#progress 0 4000 3200 stuck.pkt", "#progress 0 4000 2000 stuck.pkt"}));
}

TEST_F(ProgressReportTest, LrzszsOwnProgressIsReadButNotItsRate) {
    takeSaid();
    report.take("Sending: a.pkt\n");
    after(500ms);
    report.take("\rBytes Sent:   1024/   4096   BPS:999999 ETA 00:00\r");
    after(500ms);
    report.take("\rBytes Sent:   4096/   4096   BPS:999999 ETA 00:00\n");
    after(250ms);
    EXPECT_EQ(takeSaid(), (std::vector<std::string>{"#progress 0 0 0 a.pkt", "#progress 0 1024 2048 a.pkt",
                                                    "#progress 1 4096 4096 a.pkt"}));
}

// lrzsz says it waits and says nothing more until something happens; what
// it says then is a message of its own.
TEST_F(ProgressReportTest, AMessageLeftWithoutItsLineEndIsSaidAfterAMomentOnItsOwn) {
    takeSaid();
    report.take("rz waiting to receive.");
    EXPECT_EQ(report.due(), now + 250ms);
    after(100ms);
    EXPECT_TRUE(takeSaid().empty());
    after(200ms);
    report.take("rz: caught signal 15; ");
    after(10ms);
    report.take("exiting\n");
    report.finish();
    EXPECT_EQ(takeSaid(), (std::vector<std::string>{"rz waiting to receive.", "rz: caught signal 15; exiting"}));
}

TEST_F(ProgressReportTest, NamesAndMessagesHaveTheirControlBytesMadeVisible) {
    takeSaid();
    report.take("Sending: a\x1b[2J.pkt\nsz: cannot open b\x07\n");
    EXPECT_EQ(takeSaid(), (std::vector<std::string>{"#progress 0 0 0 a^[[2J.pkt", "sz: cannot open b^G"}));
}

}  // namespace
}  // namespace dsz
