#pragma once
// What every drop-file format shares: the leading-number rule, reading lines,
// the drop-file existence check, and choosing the reader and the writer.
#include <cstdint>
#include <string>
#include <vector>

#include "session/session.h"

namespace vantry {

// The leading-number rule: blanks skipped, sign, digits, decimal point,
// exponent; rounded half to even; 0 when there is no number. A value that
// does not fit raises error 6.
int16_t numberToInt16(const std::string& text);
int32_t numberToInt32(const std::string& text);
// True when numberToInt32 would read the text without the overflow error.
bool fitsInt32(const std::string& text);
// True when the text starts with a number the rule reads (rather than
// giving 0 for a text with none). A number too long for any field still
// raises error 6.
bool startsWithNumber(const std::string& text);

// Up to `maxLines` lines of the drop file, missing ones empty; stripped of
// blanks on both sides unless `strip` is false.
std::vector<std::string> readDropLines(Door& door, size_t maxLines, bool strip = true);

// "Error reading System File!!" and error 53 at `location` when dropFilePath
// names no file.
void checkDropFileExists(Door& door, int16_t location);
// A drop file the door cannot use, told on the local screen: cleared, the
// bell, `message` in bright red at row 19, column 20, and four seconds to
// read it.
void showDropFileTrouble(Door& door, const std::string& message);

// -1 for "Y", 0 for anything else; and back.
int16_t yesFlag(const std::string& text);
const char* yesText(int16_t flag);

// The error location of start-up's step that reads the drop file at `path`,
// by its format (21 when no format has that name).
int16_t dropFileStartUpLocation(const std::string& path);
// Runs the reader that the end of dropFilePath names; false when no name
// matches.
bool readDropFile(Door& door);
// Runs the writer of dropFileKind; false for a kind outside the table.
bool writeDropFile(Door& door);

}  // namespace vantry
