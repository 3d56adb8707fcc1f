#pragma once
// The DOS version and the exit code, for the real process. The stored code
// goes with the end of the session (vantry::ProcessEnd) to main, which
// returns it: the process's only way out.
#include "platform/dos_services.h"

namespace platform {

class RealDos : public DosServices {
public:
    void version(int16_t& major, int16_t& minor) override;
    void storeExitCode(uint8_t code) override;
    uint8_t storedExitCode() const override;

private:
    uint8_t storedCode_ = 0;
};

}  // namespace platform
