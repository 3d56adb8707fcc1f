#pragma once
// One BBS node as the door finds it: the configuration, a DOOR.SYS for a
// remote caller at 38400 on COM1, the account file and the outbound folder,
// with drive C: standing for the node's folder.
#include <string>
#include <vector>

#include "tests/door_harness_for_tests.h"

namespace e2e {

inline std::string doorSysFor(const std::string& callerName) {
    const std::vector<std::string> lines = {
        "COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", callerName, "Duluth, MN", "218-555-0177",
        "218-555-0177", "OSPREY", "60", "12", "03/12/94", "5400", "90", "GR", "25", "N", "ABCG", "0", "06/30/95",
        "204", "Z", "301", "1450", "0", "16384", "01/01/60"};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

inline void prepareNode(const fs::path& node, const std::string& accounts) {
    writeFile(node / "door.cfg",
              "C:\\NODE1\\DOOR.SYS\r\nStonemere BBS\r\nEllen\r\nMarsh\r\n714\r\nC:\\OUT\\\r\n");
    writeFile(node / "NODE1" / "DOOR.SYS", doorSysFor("Marta Klein"));
    writeFile(node / "tolvex.dat", accounts);
    writeFile(node / "OUT" / "Tvnodes.714", "714:1/1 Stonemere BBS\r\n714:1/10 Marta's Board\r\n");
}

}  // namespace e2e
