#pragma once
// Files of fixed-length records, numbered from 1, as several nodes share
// them: every read and write holds a POSIX record lock on the bytes it
// touches, a write replaces only its own record and never shortens the file.
// Paths are resolved with resolvePath.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/failure.h"

namespace platform {

// The failure of an open of a record file that the system refused with
// `error` (an errno value): 53 (76 when opened for writing) for a missing
// file, 70 for a refusal, 75 for anything else.
Failure recordOpenFailure(int error, bool forWriting, const std::string& path);

// The length of the file in bytes; Failure 53 when it is missing.
uint64_t fileLength(const std::string& path);

// Reads record `number` (of record.size() bytes) into `record`. Failure 53
// when the file is missing, 63 when the record does not begin inside the
// file (record 0 included), 62 when the file ends inside it.
void readRecord(const std::string& path, uint32_t number, std::span<uint8_t> record);

// Writes `record` as record `number`, creating the file when it is missing.
void writeRecord(const std::string& path, uint32_t number, std::span<const uint8_t> record);

// Reads record `number` as it is in the file now, lets `change` edit it and
// writes it back, all under one lock, so that what another node wrote into
// the record meanwhile is kept. Fails as readRecord does, before writing.
void updateRecord(const std::string& path, uint32_t number, std::span<uint8_t> record,
                  const std::function<void(std::span<uint8_t>)>& change);

// Writes `records` (whole records of `recordLength` bytes) after the last
// whole record of the file, under a lock of the whole file: a part-written
// record at its end is overwritten. The file is created when missing.
void appendRecords(const std::string& path, size_t recordLength, std::span<const uint8_t> records);

}  // namespace platform
