/*
 * Runs FdTerminal on real descriptors and checks the terminal from its other end. In nearly every
 * test the slave side of a pseudo-terminal is the console under test, while the master types keys
 * and collects output; a pipe stands in where input has to end. Mode checks compare the slave's
 * termios before, during and after raw mode. The longest test forks a child for each way of
 * ending, because most of them end the process, and judges the result from the parent.
 */
#include "platform/fd_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "platform/screen_model.h"

namespace platform {
namespace {

// A pseudo-terminal in its usual cooked mode, as the sysop's shell left it.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        // ASSERT macros return from the function and cannot be used in a constructor, so a failure
        // is only recorded here.
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
    // The mode belongs to the device, not to a descriptor or process, so the parent also sees here
    // what a forked child set.
    termios mode() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    // What the far side saw, without waiting once nothing more is there.
    std::string drain() const {
        std::string out;
        char buffer[512];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            // Output counts as complete after 200 ms of silence, so each drain that ends this way
            // takes at least that long.
            if (poll(&p, 1, 200) <= 0) break;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
        }
        return out;
    }
};

bool isRaw(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_oflag & OPOST); }

// VMIN and VTIME are compared as well because enterRawMode sets both to 0, which the flag words
// would not show.
bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(FdTerminal, RawWhileRunningOriginalAfterRestore) {
    Pty pty;
    const termios original = pty.mode();
    ASSERT_FALSE(isRaw(original));
    // Declared after the Pty and so destroyed before it: the destructor's restoreMode still finds
    // the slave open.
    FdTerminal terminal(pty.slave, pty.slave, true);
    terminal.enterRawMode();
    EXPECT_TRUE(isRaw(pty.mode()));
    terminal.restoreMode();
    EXPECT_TRUE(sameMode(pty.mode(), original));
    EXPECT_NE(pty.drain().find("\x1b[r"), std::string::npos) << "the scrolling region is the whole screen again";
    // enterRawMode returns at once while a console mode is kept, so going raw again also proves
    // that restoreMode let go of the first one.
    terminal.enterRawMode();
    EXPECT_TRUE(isRaw(pty.mode())) << "raw again after the shell";
    terminal.restoreMode();
}

TEST(FdTerminal, ReadsWithoutWaitingAndWaitsInPoll) {
    Pty pty;
    FdTerminal terminal(pty.slave, pty.slave, true);
    terminal.enterRawMode();
    EXPECT_EQ(terminal.readAvailable(), "");
    EXPECT_FALSE(terminal.waitForBytes(0));
    ASSERT_EQ(write(pty.master, "\x1b[A\r", 4), 4);
    EXPECT_TRUE(terminal.waitForBytes(5000));
    EXPECT_EQ(terminal.readAvailable(), "\x1b[A\r") << "raw mode: CR stays CR";
    // With output processing on, the newline would gain a carriage return and arrive as \r\r\n.
    terminal.write("\u2588\r\n");
    EXPECT_EQ(pty.drain(), "\u2588\r\n") << "no output translation";
    EXPECT_EQ(terminal.pollDescriptor(), pty.slave);
    terminal.restoreMode();
}

TEST(FdTerminal, InputThatEndsStopsBeingWaitedOn) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    FdTerminal terminal(pipeFds[0], pipeFds[1], false);
    terminal.enterRawMode();  // not a terminal: nothing to switch, and no harm
    ASSERT_EQ(write(pipeFds[1], "k", 1), 1);
    close(pipeFds[1]);
    // This call already meets the end: after taking the k it polls again, notes that input is
    // gone, and still returns the byte it had.
    EXPECT_EQ(terminal.readAvailable(), "k");
    EXPECT_EQ(terminal.readAvailable(), "");
    EXPECT_EQ(terminal.pollDescriptor(), -1);
    // With input gone the wait loop is never entered, so this returns at once instead of after a
    // second.
    EXPECT_FALSE(terminal.waitForBytes(1000));
    close(pipeFds[0]);
}

TEST(FdTerminal, Utf8ComesFromTheLocale) {
    // An empty variable counts as unset and the first non-empty one decides alone: in the third
    // row LC_ALL=C gives false although LANG names UTF-8.
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    } cases[] = {
        {"", "", "en_GB.UTF-8", true},
        {"", "de_DE.utf8", "C", true},
        {"C", "", "en_GB.UTF-8", false},
        {"", "", "en_US.ISO-8859-1", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_CTYPE", c.lcCtype, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(FdTerminal::localeIsUtf8(), c.utf8) << c.lcAll << "|" << c.lcCtype << "|" << c.lang;
    }
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
}

// Each way out of a door that went raw, taken in a child on the pty: the
// parent sees the raw mode while the child runs, then the original mode back
// and the child ended as that way out ends a process.
TEST(FdTerminal, OriginalModeComesBackOnEveryWayOut) {
    const struct {
        const char* name;
        std::function<void()> wayOut;  // run by the child once the parent saw it raw
        int parentSends;               // a signal from outside, after that
        int endSignal;                 // 0: the child exits with 0
    } cases[] = {
        {"destructor", [] {}, 0, 0},
        {"exit without unwinding", [] { std::exit(0); }, 0, 0},
        {"SIGINT", [] { raise(SIGINT); }, 0, SIGINT},
        {"SIGTERM with nobody else handling it", [] { raise(SIGTERM); }, 0, SIGTERM},
        {"abort", [] { std::abort(); }, 0, SIGABRT},
        {"SIGQUIT from outside", [] { for (;;) pause(); }, SIGQUIT, SIGQUIT},
        {"SIGINT from outside", [] { for (;;) pause(); }, SIGINT, SIGINT},
    };
    for (const auto& c : cases) {
        Pty pty;
        const termios original = pty.mode();
        int toParent[2], toChild[2];
        ASSERT_EQ(pipe(toParent), 0);
        ASSERT_EQ(pipe(toChild), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGQUIT and SIGABRT dump core by default; the limit keeps the child from leaving a
            // file behind.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // Dispositions are inherited through fork, so they are reset before enterRawMode to
            // let each signal end the child in its default way.
            for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGABRT}) signal(s, SIG_DFL);
            {
                FdTerminal terminal(pty.slave, pty.slave, true);
                terminal.enterRawMode();
                // Leaves text on rows 1, 24 and 25 and the cursor at row 5, column 3, which the
                // parent checks at the end.
                terminal.write("\x1b[1;1Hsession\x1b[24;1Hstatus one\x1b[25;1Hstatus two\x1b[5;3H");
                char go;
                // The r says the child is raw; it then blocks until the g, so the parent can look
                // at the mode in between.
                if (write(toParent[1], "r", 1) != 1 || read(toChild[0], &go, 1) != 1) _exit(99);
                c.wayOut();
            }
            // Skips exit handlers, so in the destructor case only the end of the block above can
            // have restored the mode.
            _exit(0);
        }
        char r = 0;
        ASSERT_EQ(read(toParent[0], &r, 1), 1) << c.name;
        EXPECT_TRUE(isRaw(pty.mode())) << c.name;
        ASSERT_EQ(write(toChild[1], "g", 1), 1);
        // The child need not have reached pause yet: it was already raw when it sent the r.
        if (c.parentSends) kill(child, c.parentSends);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.endSignal) {
            // The signal itself must end the child; restoring the mode and then exiting normally
            // would fail here.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endSignal) << c.name << " status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << " status " << status;
        }
        EXPECT_TRUE(sameMode(pty.mode(), original)) << c.name;
        const std::string shown = pty.drain();
        EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos) << c.name << ": cursor shown again";
        // The status rows are gone; the session's text and the cursor stay.
        ScreenModel screen;
        // Replays the child's whole output, session text and restore sequence together, to get the
        // screen the sysop is left with.
        screen.feed(shown);
        EXPECT_EQ(screen.cell(1, 1).character, 's') << c.name;
        for (int row : {24, 25}) EXPECT_EQ(screen.cell(row, 1).character, ' ') << c.name << " row " << row;
        EXPECT_EQ(screen.cursorRow(), 5) << c.name;
        EXPECT_EQ(screen.cursorColumn(), 3) << c.name;
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    }
}

// A signal that another part of the door handles (the line's hang-up and
// termination) stays with it.
TEST(FdTerminal, LeavesSignalsThatAreHandledElsewhere) {
    struct sigaction mine {}, before {}, after {};
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    sigaction(SIGHUP, &mine, &before);
    Pty pty;
    {
        FdTerminal terminal(pty.slave, pty.slave, true);
        terminal.enterRawMode();
        // Asked while the terminal is still raw, since after restoreMode a replaced handler might
        // already be back.
        sigaction(SIGHUP, nullptr, &after);
        terminal.restoreMode();
    }
    EXPECT_EQ(after.sa_handler, mine.sa_handler);
    sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace platform
