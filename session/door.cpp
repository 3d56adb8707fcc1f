/*
 * Marks the trap as ending before the throw starts unwinding.
 */
#include "session/door.h"

namespace vantry {

void terminate(Door& door) {
    door.configFile.reset();
    door.trap.ending = true;
    throw ProcessEnd{door.os.dos.storedExitCode()};
}

}  // namespace vantry
