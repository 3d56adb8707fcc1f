#pragma once
// A terminal that the BBS hands over as the caller's line: the
// pseudo-terminal a BBS runs its doors on, made with the system's cooked
// defaults (echo, line editing, CR to LF, signals from ^C), or a serial line
// it opened itself. While the door holds it, it carries raw 8-bit bytes; the
// speed, the window size and the flow control stay as the BBS set them. The
// BBS's settings come back when the door lets go of it and on every way out
// of the process (platform/mode_restore.h).
#include <termios.h>

namespace platform {

class HandedTerminal {
public:
    // `fd` must be a terminal.
    explicit HandedTerminal(int fd);
    ~HandedTerminal();
    HandedTerminal(const HandedTerminal&) = delete;
    HandedTerminal& operator=(const HandedTerminal&) = delete;

    // The door's own settings again, after a child process used the line.
    void reapplyOwnSettings();

private:
    int fd_;
    termios own_{};
};

}  // namespace platform
