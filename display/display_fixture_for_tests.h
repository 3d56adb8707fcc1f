#pragma once
// A door on the fake platform with a caller on an open port: ANSI with
// colour and the local display on, unless a test says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "session/door.h"

namespace vantry {

class DisplayTest : public ::testing::Test {
protected:
    DisplayTest() {
        fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .dataBits = 8});
        s.ansiActive = -1;
        s.ansiRequested = -1;
        s.localDisplay = -1;
        s.localMode = 0;
        s.escapeText = "\x1b";
        s.lineEnd = "\r\n";
    }

    // Both sides' records start empty.
    void forgetOutput() {
        fake.line.sent.clear();
        fake.terminal.written.clear();
    }

    platform::FakePlatformOnRealFiles fake;
    Door door{fake.services};
    Session& s = door.session;
};

inline const std::string reset = "\x1b[0m";

}  // namespace vantry
