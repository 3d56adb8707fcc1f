#include "platform/real_dos.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {
namespace {

// Process-wide, as the code the process ends with is.
bool codeStored = false;
uint8_t storedCode = 0;

void endWithStoredCode() {
    if (!codeStored) return;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(storedCode);
}

}  // namespace

RealDos::RealDos() {
    static const bool hooked = std::atexit(endWithStoredCode) == 0;
    (void)hooked;
}

void RealDos::version(int16_t& major, int16_t& minor) {
    major = 7;
    minor = 0;
}

void RealDos::storeExitCode(uint8_t code) {
    storedCode = code;
    codeStored = true;
}

uint8_t RealDos::storedExitCode() const { return storedCode; }

}  // namespace platform
