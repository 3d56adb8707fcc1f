#pragma once
// A trapped run-time failure: the error code of the run-time library (53 for
// a missing file, 6 for an overflow, 68 for an unavailable device...). The
// location is added by the error trap of the operation that was running.
#include <cerrno>
#include <cstdint>

namespace platform {

struct Failure {
    int16_t code;
};

// A write the system refused with `error` (an errno value). A file that
// cannot grow, whether for lack of room, for the user's quota or for the
// size a file may have, is a full disk (61); anything else is a path/file
// access error (75).
inline Failure writeFailure(int error) {
    const bool noRoom = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return Failure{int16_t(noRoom ? 61 : 75)};
}

}  // namespace platform
