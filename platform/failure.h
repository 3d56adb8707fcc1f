#pragma once
// A trapped run-time failure: the error code of the run-time library (53 for
// a missing file, 6 for an overflow, 68 for an unavailable device...). The
// location is added by the error trap of the operation that was running.
#include <cstdint>

namespace platform {

struct Failure {
    int16_t code;
};

}  // namespace platform
