#pragma once
// The two DOS services with process-wide state: the version query and the
// stored exit code, which every end of the session hands on as the code the
// process ends with (0 while none is stored).
#include <cstdint>

namespace platform {

class DosServices {
public:
    virtual ~DosServices() = default;
    virtual void version(int16_t& major, int16_t& minor) = 0;
    virtual void storeExitCode(uint8_t code) = 0;
    virtual uint8_t storedExitCode() const = 0;
};

}  // namespace platform
