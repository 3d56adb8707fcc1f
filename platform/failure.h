#pragma once
// A trapped run-time failure: the error code of the run-time library
// (error::fileNotFound for a missing file, error::overflow, ...). The
// location is added by the error trap of the operation that was running.
// Where it is known, the failure also names the file or device involved and
// the system's reason, for the sysop: the error code alone cannot say which
// of a session's many files was missing.
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/error_code.h"

namespace platform {

struct Failure {
    int16_t code;
    std::string subject{};  // the file or device involved; empty when none is known
    std::string reason{};   // the system's reason, such as "Permission denied"
};

// The system's own words for an errno value.
inline std::string systemReason(int error) { return std::generic_category().message(error); }

// A failure on `subject` that the system refused with `error` (an errno
// value; 0 gives no reason).
inline Failure failureOn(int16_t code, const std::string& subject, int error) {
    return Failure{code, subject, error != 0 ? systemReason(error) : std::string()};
}

// A write the system refused with `error` (an errno value). A file that
// cannot grow, whether for lack of room, for the user's quota or for the
// size a file may have, is a full disk (61); anything else is a path/file
// access error (75).
inline Failure writeFailure(int error, const std::string& subject = {}) {
    const bool noRoom = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return failureOn(noRoom ? error::diskFull : error::pathFileAccessError, subject, error);
}

}  // namespace platform
