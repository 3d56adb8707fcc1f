#pragma once
// What the sysop's tools tell of the driver's own files in IN (the pieces
// and the history, dsz_common/receive_store.h) and of its free-space floor. A
// damaged record is told of, never a reason to stop.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/driver_file_system.h"
#include "platform/environment.h"

namespace tolvex {

struct StoreReport {
    std::vector<std::pair<std::string, std::string>> facts;  // what, value
    std::vector<std::string> problems;
};

// For --check, of the IN at `in` (a folder or not).
StoreReport receiveStoreReport(platform::DriverFileSystem& files, const platform::Environment& environment,
                               const std::string& in);

// For --queue: a line for each piece held, after the nodes' lines:
//   piece node 10 file big.zip bytes 1258291 of 2097152 since 2026-12-20 10:00 UTC
void listPieces(platform::DriverFileSystem& files, const std::string& in, std::ostream& out);

}  // namespace tolvex
