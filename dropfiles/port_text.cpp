/*
 * Puts COM before a text that starts with a number, so applyPortLine sees "1" as "COM1".
 */
#include "dropfiles/port_text.h"

#include "dropfiles/common.h"
#include "dropfiles/line_fields.h"

namespace dropfiles {

bool applyPortText(Session& s, const std::string& portText) {
    return applyPortLine(s, startsWithNumber(portText) ? "COM" + portText : portText);
}

}  // namespace dropfiles
