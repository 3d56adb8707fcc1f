#pragma once
// The sysop's terminal over a file descriptor: the door's own standard input
// and output, or the device named by VANTRY_CONSOLE when a handed-over line
// holds those. While the door runs it is in raw mode; the mode it had comes
// back on every way out: restoreMode, the destructor, exit(), and the signals
// that would otherwise end the process with the terminal still raw.
//
// One terminal at a time can be raw in a process; it is the console.
#include <memory>
#include <string>
#include <termios.h>

#include "platform/terminal.h"

namespace platform {

class FdTerminal : public Terminal {
public:
    // The descriptors stay the caller's: they are not closed.
    FdTerminal(int inputFd, int outputFd, bool utf8 = localeIsUtf8());
    // Opens a terminal device read-write, without making it the controlling
    // terminal; nullptr when it cannot be opened.
    static std::unique_ptr<FdTerminal> openDevice(const std::string& path);
    ~FdTerminal() override;
    FdTerminal(const FdTerminal&) = delete;
    FdTerminal& operator=(const FdTerminal&) = delete;

    // The locale (LC_ALL, else LC_CTYPE, else LANG) names UTF-8.
    static bool localeIsUtf8();

    void write(std::string_view bytes) override;
    std::string readAvailable() override;
    bool waitForBytes(int milliseconds) override;
    bool utf8() const override { return utf8_; }
    int pollDescriptor() const override { return inputGone_ ? -1 : inputFd_; }
    // The terminal device itself, for a program run on it (the sysop's shell).
    int descriptor() const { return inputFd_; }
    void enterRawMode() override;
    void restoreMode() override;

private:
    int inputFd_;
    int outputFd_;
    bool utf8_;
    bool ownsDescriptor_ = false;
    bool inputGone_ = false;   // end of file or hang-up: no key will come again
    bool outputGone_ = false;  // the terminal went away: nothing more to show
};

}  // namespace platform
