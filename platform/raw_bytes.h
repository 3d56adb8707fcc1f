#pragma once
// The termios of a line that carries bytes as they are: no echo, no line
// editing, no signals from bytes and no translation of any byte in either
// direction. The speed, the character format and the flow control stay as
// they are; a read returns as soon as one byte is there.
#include <termios.h>

namespace platform {

inline void makeRawBytes(termios& t) {
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
#ifdef IUCLC
    t.c_iflag &= ~tcflag_t(IUCLC);
#endif
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

}  // namespace platform
