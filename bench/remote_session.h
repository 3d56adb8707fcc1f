#pragma once
// A remote caller with an ANSI terminal and the local display on, over the
// fake platform, for the micro-benchmarks of what the door shows.
#include "platform/fake/fake_platform.h"
#include "session/door.h"

namespace bench {

struct RemoteSession {
    platform::FakePlatformOnRealFiles fake;
    vantry::Door door{fake.services};

    RemoteSession() {
        fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});
        door.session.localMode = 0;
        door.session.localDisplay = -1;
        door.session.ansiActive = -1;
        door.session.ansiRequested = -1;
    }
    // Drops what was sent so far, so a long run does not grow it.
    void forget() {
        fake.line.sent.clear();
        fake.terminal.written.clear();
    }
};

}  // namespace bench
