#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_terminal.h"

namespace platform {
namespace {

// The key code the door keeps for a key: its character, or scan code x 256.
int keyCode(const std::string& key) {
    if (key.empty()) return -1;
    return uint8_t(key[0]) + (key.size() > 1 ? uint8_t(key[1]) * 256 : 0);
}

struct KeyCase {
    const char* name;
    std::string bytes;
    int code;
};

const KeyCase keyCases[] = {
    {"Up", "\x1b[A", 18432},
    {"Up application mode", "\x1bOA", 18432},
    {"Down", "\x1b[B", 20480},
    {"Left", "\x1b[D", 19200},
    {"Right", "\x1b[C", 19712},
    {"Home tilde", "\x1b[1~", 18176},
    {"Home CSI", "\x1b[H", 18176},
    {"Home SS3", "\x1bOH", 18176},
    {"End", "\x1b[4~", 79 * 256},
    {"End SS3", "\x1bOF", 79 * 256},
    {"F1", "\x1bOP", 59 * 256},
    {"F2", "\x1bOQ", 60 * 256},
    {"F3", "\x1bOR", 15616},
    {"F4", "\x1bOS", 15872},
    {"F4 old xterm", "\x1b[14~", 15872},
    {"F5", "\x1b[15~", 16128},
    {"F5 Linux console", "\x1b[[E", 16128},
    {"F6", "\x1b[17~", 64 * 256},
    {"F7", "\x1b[18~", 16640},
    {"F8", "\x1b[19~", 16896},
    {"F9", "\x1b[20~", 17152},
    {"F10", "\x1b[21~", 17408},
    {"Shift+Up is Up", "\x1b[1;2A", 18432},
    {"Alt+X", "\x1bx", 11520},
    {"Alt+Shift+X", "\x1bX", 11520},
    {"Alt+N", "\x1bn", 12544},
    {"Alt+O when nothing follows", "\x1bO", 24 * 256},
    {"lone ESC", "\x1b", 27},
    {"Enter", "\r", 13},
    {"Enter as LF", "\n", 13},
    {"Backspace DEL", "\x7f", 8},
    {"Backspace BS", "\b", 8},
    {"letter", "a", 'a'},
    {"UTF-8 e acute is CP437 130", "\xc3\xa9", 130},
};

// Every key typed on its own, through the console, as the door reads it.
TEST(KeyDecoding, EachTerminalSequenceGivesThePcKey) {
    for (const KeyCase& c : keyCases) {
        FakeClock clock;
        FakeTerminal terminal(clock);
        Console console(&terminal);
        terminal.type(c.bytes);
        const std::string key = console.readKey();
        EXPECT_EQ(keyCode(key), c.code) << c.name;
        EXPECT_EQ(console.readKey(), "") << c.name << ": one key per sequence";
    }
}

// Bytes that arrive together are several keys, handed out one per read.
TEST(KeyDecoding, KeysThatArriveTogetherComeOneAtATime) {
    FakeClock clock;
    FakeTerminal terminal(clock);
    Console console(&terminal);
    terminal.type("\x1b[Ab\x1bx\x1b[21~\r\x1b");
    std::vector<int> codes;
    for (std::string key = console.readKey(); !key.empty(); key = console.readKey()) codes.push_back(keyCode(key));
    EXPECT_EQ(codes, (std::vector<int>{18432, 'b', 11520, 17408, 13, 27}));
}

// A sequence split across reads is waited for, as long as its parts follow
// within the short gap; a later byte after a lone ESC is a key of its own.
TEST(KeyDecoding, SplitSequenceIsWaitedForButALateByteIsNot) {
    FakeClock clock;
    FakeTerminal terminal(clock);
    Console console(&terminal);
    terminal.type("\x1b[");
    terminal.type("2", 10);
    terminal.type("1~", 20);
    EXPECT_EQ(keyCode(console.readKey()), 17408);

    terminal.type("\x1b");
    terminal.type("[", 500);
    EXPECT_EQ(keyCode(console.readKey()), 27);
    EXPECT_EQ(console.readKey(), "");
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(console.readKey(), "[");
}

// Sequences with no PC key are swallowed whole rather than typed as text.
TEST(KeyDecoding, UnknownSequencesAreSwallowedWhole) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"unknown tilde key", "\x1b[99~z"},
        {"focus report", "\x1b[Iz"},
        {"cut-off sequence", "\x1b[12"},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        FakeTerminal terminal(clock);
        Console console(&terminal);
        terminal.type(c.bytes);
        const std::string rest = c.bytes.back() == 'z' ? "z" : "";
        EXPECT_EQ(console.readKey(), rest) << c.name;
        EXPECT_EQ(console.readKey(), "") << c.name;
    }
}

TEST(KeyDecoding, NoTerminalGivesNoKeys) {
    Console console(nullptr);
    EXPECT_EQ(console.readKey(), "");
}

}  // namespace
}  // namespace platform
