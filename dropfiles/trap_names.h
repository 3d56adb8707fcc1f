#pragma once
// The session layer's error trap and the door it keeps its state in, in
// namespace dropfiles as dropfiles/session_names.h brings the record's names.
#include "dropfiles/session_names.h"
#include "session/door.h"
#include "session/trap.h"

namespace dropfiles {

using vantry::attempt;
using vantry::fail;
using vantry::terminate;
using vantry::Trap;
using vantry::TrapGroup;
namespace error = vantry::error;

}  // namespace dropfiles
