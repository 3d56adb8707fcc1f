#pragma once
// A door on the fake platform, its files and environment in memory, with a
// remote caller connected the way start-up leaves one, for the framework's
// tests. Nothing reaches a real folder or the process's environment, so the
// tests can run side by side in one process.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/fake/fake_platform.h"
#include "session/door.h"
#include "vantry/error_report.h"

namespace vantry::testing {

class FrameworkTest : public ::testing::Test {
protected:
    // A remote caller on port 1 with a plain terminal, the local display on.
    void connect() {
        Session& s = door.session;
        s.lineEnd = "\r\n";
        s.escapeText = "\x1b";
        s.spaceText = " ";
        s.backspaceText = "\b";
        s.baudRate = "19200";
        s.comPort = 1;
        s.localMode = 0;
        s.localDisplay = -1;
        s.boardName = "Local BBS";
        s.firstName = "Ann";
        s.dropFileKind = DropFileKind::unused;
        fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
        fake.line.actions.clear();
        door.carrierEventEnabled = true;
    }

    int run(const std::function<void()>& body) { return runEntry(door, body); }

    // Every row of the local console, one line each.
    std::string screenText() const {
        std::string all;
        for (int row = 1; row <= platform::screenRows; ++row) all += fake.console.rowText(row) + "\n";
        return all;
    }
    // The first row of the local console that holds `text`; 0 when none.
    int rowHolding(const std::string& text) const {
        for (int row = 1; row <= platform::screenRows; ++row) {
            if (fake.console.rowText(row).find(text) != std::string::npos) return row;
        }
        return 0;
    }
    int bigLetterCells() const {
        int lit = 0;
        for (int row = 8; row <= 15; ++row) {
            for (int col = 20; col <= 67; ++col) {
                const platform::Cell cell = fake.console.cell(row, col);
                lit += cell.character == '#' && cell.attribute == 207;
            }
        }
        return lit;
    }

    platform::FakePlatform fake;
    Door door{fake.services};
};

}  // namespace vantry::testing
