/*
 * Reports DOS version 7.0 and keeps the exit code stored last, 0 until then.
 */
#include "platform/real_dos.h"

namespace platform {

void RealDos::version(int16_t& major, int16_t& minor) {
    major = 7;
    minor = 0;
}

void RealDos::storeExitCode(uint8_t code) { storedCode_ = code; }

uint8_t RealDos::storedExitCode() const { return storedCode_; }

}  // namespace platform
