#pragma once
// The run-time error codes of the BASIC run-time library the door's error
// log speaks in. The numbers are what VANTRY.ERR and the sysop see, so they
// never change; the door raises only some of them, the error reporter names
// them all. A code is its number wherever a number is wanted (a Failure, the
// log line), so the enumeration is a plain one inside its own namespace:
// error::overflow, never a bare 6.
#include <cstdint>

namespace platform::error {

enum Code : int16_t {
    nextWithoutFor = 1,
    syntaxError = 2,
    returnWithoutGosub = 3,
    outOfData = 4,
    illegalFunctionCall = 5,
    overflow = 6,
    outOfMemory = 7,
    subscriptOutOfRange = 9,
    duplicateDefinition = 10,
    divisionByZero = 11,
    typeMismatch = 13,
    outOfStringSpace = 14,
    deviceTimeout = 24,
    forWithoutNext = 26,
    whileWithoutWend = 29,
    wendWithoutWhile = 30,
    fieldOverflow = 50,
    badFileNumber = 52,
    fileNotFound = 53,
    badFileMode = 54,
    fileAlreadyOpen = 55,
    deviceIoError = 57,
    fileAlreadyExists = 58,
    diskFull = 61,
    inputPastEnd = 62,
    badRecordNumber = 63,
    badFileName = 64,
    deviceUnavailable = 68,
    permissionDenied = 70,
    pathFileAccessError = 75,
    pathNotFound = 76,
};

}  // namespace platform::error
