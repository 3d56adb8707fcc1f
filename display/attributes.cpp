#include "display/screen.h"

namespace display {

// A foreground of 16 or more is a blinking colour; the bits are or-ed, so a
// blinking colour on a background of 8-15 still fits in one byte.
int makeAttribute(int foreground, int background) {
    return (foreground & 0x0F) | ((background & 0x0F) << 4) | ((foreground & 0x10) ? 0x80 : 0);
}

AttributeColours splitAttribute(int attribute) {
    return {.foreground = (attribute & 0x0F) + ((attribute & 0x80) ? 16 : 0), .background = (attribute >> 4) & 0x07};
}

}  // namespace display
