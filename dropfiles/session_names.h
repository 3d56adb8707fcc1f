#pragma once
// The drop files are written in the session layer's words. The names of it
// that they use come into namespace dropfiles here, once, so that a format's
// rules read as the format states them; what the drop files declare
// themselves is dropfiles::, and code outside names it so. The trap's names,
// which bring the whole door with them, are in dropfiles/trap_names.h, for
// the code that runs a format's steps rather than declares them.
#include "session/session.h"
#include "session/text.h"
#include "session/time_of_day.h"

namespace dropfiles {

using vantry::Door;
using vantry::DropFileKind;
using vantry::Session;

using vantry::minuteOfDay;
using vantry::timeOfDay;
using vantry::todayDate;
using vantry::trimmed;
using vantry::upperCased;

}  // namespace dropfiles
