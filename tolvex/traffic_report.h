#pragma once
// "tolvex --stats CONFIGURATION-FILE [--since 7d | --since YYYY-MM-DD]
// [--days]": who has been calling and what moved, from the session log.
// One line per node, fields in a fixed order, for people and scripts alike:
//   node N sessions S failed F rcvd FILES files BYTES bytes sent FILES files
//   BYTES bytes dupes D cps C last YYYY-MM-DD HH:MM account "NAME"
// A failed session ended through the error trap, had a file fail either
// way, or never logged its end before its process started another (a
// session without its end that is the last of its process may still be
// running, and is not counted as failed). cps is the rate over the time
// the node's whole files took, both ways. With --days, a table follows: a
// line per day with the bytes each way and a bar of each. Nothing is
// changed.
#include <ostream>
#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "tolvex/log_reader.h"

namespace tolvex {

// `commandLine` as the tool gets it (the configuration path first, then
// the options); `now` is when the period ends. 0 when the report could be
// made; 1 for a configuration or option that is wrong.
int reportTraffic(platform::FileSystem& files, const platform::Environment& environment,
                  const std::string& commandLine, const LogTime& now, std::ostream& out);

}  // namespace tolvex
