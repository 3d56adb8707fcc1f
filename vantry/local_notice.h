#pragma once
// A word for the sysop alone, on one row of the local screen: never sent to
// the caller, and gone with the next repaint of that row. Used where a log
// cannot be written, which must never stop the door itself.
#include <string>

#include "platform/console.h"
#include "platform/failure.h"

namespace vantry {

inline void showLocalNotice(platform::Console& console, int row, std::string text) {
    text.resize(80, ' ');
    try {
        console.putText(row, 1, text, 0x4F);
    } catch (const platform::Failure&) {
    }
}

// "Cannot write WHAT (REASON)" and what follows it.
inline std::string cannotWrite(const std::string& what, const platform::Failure& failure) {
    return "Cannot write " + what + (failure.reason.empty() ? "" : " (" + failure.reason + ")");
}

}  // namespace vantry
