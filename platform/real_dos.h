#pragma once
// The DOS version and the exit code, for the real process. Once a code is
// stored, every normal end of the process (a return from main, exit())
// hands the BBS the last stored code, whatever code the end itself asked
// for, as the DOS termination hook did.
#include "platform/dos_services.h"

namespace platform {

class RealDos : public DosServices {
public:
    // The first one made arranges the end-of-process hook. Made early, so
    // that whatever other clean-up the process registers later still runs.
    RealDos();
    void version(int16_t& major, int16_t& minor) override;
    void storeExitCode(uint8_t code) override;
    uint8_t storedExitCode() const override;
};

}  // namespace platform
