#include "vantry/sysop_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "vantry/remote_session_fixture.h"

namespace vantry {
namespace {

const std::string f5 = "\x1b[15~";
const std::string f10 = "\x1b[21~";

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

using DosShellTest = RemoteSessionTest;

TEST_F(DosShellTest, TypingBeforeTheShellIsStillThereAfterIt) {
    fake.line.arrive("ab");
    fake.terminal.type(f5, 100);
    fake.line.arrive("\r", 1000);  // for the continue prompt after the shell
    fake.line.arrive("c\r", 2000);
    EXPECT_EQ(read(), "abc");
    EXPECT_EQ(fake.runner.shells, 1);
    EXPECT_TRUE(fake.terminal.raw);
    const size_t away = fake.line.sent.find("Sysop has exited to DOS ...");
    const size_t back = fake.line.sent.find("I'm back. Thanks for waiting!");
    ASSERT_NE(away, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(away, back);
    // The screen as it was, and the typing continued where it stopped.
    EXPECT_EQ(fake.console.rowText(1).substr(0, 4), "abc ");
}

struct ChatCase {
    const char* name;
    platform::LocalTime start;
    int16_t localDisplay;
    std::string started;
    std::string ended;
};

class ChatTest : public RemoteSessionTest, public ::testing::WithParamInterface<ChatCase> {};

TEST_P(ChatTest, AChatCostsTheCallerNothing) {
    const ChatCase& c = GetParam();
    fake.clock.set(c.start);
    s.localDisplay = c.localDisplay;
    s.inactivityTimeout = 30000;
    fake.terminal.type(f10, 100);
    fake.line.arrive("hello\r", 1000);
    fake.terminal.type(f10, 1500);  // no chat inside a chat
    fake.terminal.type("hi\r", 2000);
    fake.terminal.type("\x1b", 5 * 60 * 1000);
    fake.line.arrive("\r", 5 * 60 * 1000 + 1000);  // the continue prompt

    // A menu wait: its 240 seconds ran on during the chat.
    readInput(door, 1, 240, 0, 0, 1, "", 15, 0, 0, 0, 0);
    EXPECT_EQ(s.inputResult, "-1");

    EXPECT_EQ(s.timeDeducted, -5);
    EXPECT_EQ(s.chatActive, 0);
    EXPECT_EQ(s.localDisplay, c.localDisplay);
    const std::string& sent = fake.line.sent;
    EXPECT_EQ(count(sent, "Sysop CHAT active at "), 1u);
    const size_t started = sent.find("Sysop CHAT active at " + c.started);
    const size_t hello = sent.find("hello");
    const size_t hi = sent.find("hi", hello);
    const size_t ended = sent.find("Sysop CHAT ended at " + c.ended);
    EXPECT_LT(started, hello);
    EXPECT_LT(hello, hi);
    EXPECT_LT(hi, ended);
    EXPECT_NE(ended, std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    SysopActions, ChatTest,
    ::testing::Values(ChatCase{"BeforeEleven", {2026, 12, 20, 10, 58, 0, 0}, -1, "10:58", "11:03"},
                      ChatCase{"AcrossMidnight", {2026, 12, 20, 23, 58, 0, 0}, -1, "23:58", "00:03"},
                      ChatCase{"WithTheDisplayOff", {2026, 12, 20, 10, 58, 0, 0}, 0, "10:58", "11:03"}),
    [](const ::testing::TestParamInfo<ChatCase>& info) { return std::string(info.param.name); });

using ChatScreenTest = RemoteSessionTest;

TEST_F(ChatScreenTest, AfterAChatWithTheDisplayOffTheLocalScreenIsBlank) {
    s.localDisplay = 0;
    fake.terminal.type(f10);
    fake.terminal.type("\x1b", 1000);
    fake.line.arrive("\r", 2000);
    fake.line.arrive("x", 3000);
    EXPECT_EQ(read(ReadCall{1, 0, 1, "", 0, 0, 0}), "x");
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(fake.console.rowText(row), std::string(80, ' ')) << row;
}

}  // namespace
}  // namespace vantry
