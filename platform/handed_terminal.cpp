/*
 * Switches a handed-over terminal to raw 8-bit mode and leaves the way back to the mode kept for
 * the line role.
 */
#include "platform/handed_terminal.h"

#include "platform/mode_restore.h"
#include "platform/raw_bytes.h"

namespace platform {

HandedTerminal::HandedTerminal(int fd) : fd_(fd) {
    termios bbs{};
    tcgetattr(fd_, &bbs);
    // Kept before the switch below, so that a signal in between already finds the mode to restore.
    keepOriginalMode(TerminalRole::line, fd_, bbs);
    own_ = bbs;
    makeRawBytes(own_);
    own_.c_cflag = (own_.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    tcsetattr(fd_, TCSANOW, &own_);
}

HandedTerminal::~HandedTerminal() {
    // The role has one place, so a later terminal on another descriptor may hold it now.
    if (terminalWithKeptMode(TerminalRole::line) == fd_) putBackOriginalMode(TerminalRole::line);
}

void HandedTerminal::reapplyOwnSettings() { tcsetattr(fd_, TCSANOW, &own_); }

}  // namespace platform
