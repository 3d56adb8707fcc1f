#pragma once
// What the text drop-file tests share: a real BBS's node copied in with
// drive C: pointing at it, and the failure code an operation raises.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/fake/scratch_directory.h"

namespace vantry::testing {

// Copies the fixture folder's input/ into the scratch directory as "input"
// and makes it drive C:, as the BBS's own paths expect.
inline void useRealBbsNode(platform::testing::ScratchDirectory& dir, const std::string& fixture) {
    dir.copyIn(std::string(TOLVEX_FIXTURES_DIR "/real-bbs/") + fixture + "/input", "input");
    dir.setEnvironment("DRIVE_C", dir.path("input"));
}

// The failure code that `operation` raised, 0 when it raised none.
inline int16_t failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const platform::Failure& failure) {
        return failure.code;
    }
    return 0;
}

}  // namespace vantry::testing
