#pragma once
// Test fixture: a door with a remote caller on a plain (non-ANSI) terminal,
// so that the caller's bytes are the bare texts, and the local display on.
// The command line says LOCAL, so that an orderly end leaves the drop file
// alone and only unwinds.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "session/door.h"
#include "vantry/input.h"

namespace vantry {

class RemoteSessionTest : public ::testing::Test {
protected:
    RemoteSessionTest() {
        fake.clock.set({2026, 12, 20, 10, 0, 5, 0});  // off the 30-second refresh
        s.localMode = 0;
        s.comPort = 1;
        s.baudRate = "38400";
        s.localDisplay = -1;
        s.ansiActive = 0;
        s.ansiRequested = 0;
        s.escapeText = "\x1b";
        s.spaceText = " ";
        s.backspaceText = "\b";
        s.lineEnd = "\r\n";
        s.startMinute = 600;
        s.logonMinute = 600;
        s.minutesLeft = 999;
        s.minutesRemaining = 999;
        s.inactivityTimeout = 240;
        door.commandLine = "LOCAL";
        fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .dataBits = 8, .speed = 38400,
                            .flowControl = 3});
    }

    // One readInput call; what it returned.
    std::string read(const ReadInputArgs& call = {}) {
        readInput(door, call);
        return s.inputResult;
    }

    int32_t secondOfDay() {
        const platform::LocalTime t = fake.clock.now();
        return t.hour * 3600 + t.minute * 60 + t.second;
    }
    // How often the status line was drawn on the local console so far.
    int statusLineDraws() const {
        int draws = 0;
        for (size_t at = fake.terminal.written.find("HOME=Help"); at != std::string::npos;
             at = fake.terminal.written.find("HOME=Help", at + 1)) {
            ++draws;
        }
        return draws;
    }

    platform::FakePlatform fake;
    Door door{fake.services};
    Session& s = door.session;
};

}  // namespace vantry
