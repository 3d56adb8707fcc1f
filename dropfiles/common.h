#pragma once
// What every drop-file format shares: the leading-number rule, the reader's
// trap, reading lines, the drop-file existence check, and choosing the
// reader and the writer.
#include <cstdint>
#include <string>
#include <vector>

#include "dropfiles/trap_names.h"

namespace dropfiles {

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

// The trap every reader opens first: numbered at the reader's first step,
// with the kind it reads already in dropFileKind, so that a failure anywhere
// in the reader is reported for that kind.
class ReaderTrap : public Trap {
public:
    ReaderTrap(Door& door, DropFileKind kind, int16_t location) : Trap(door, TrapGroup::dropReader) {
        at(location);
        door.session.dropFileKind = kind;
    }
};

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
// "PCBOARD.SYS", "DORINFOx.DEF", ...: the name of the kind's file, as the
// reader matches it; nullptr for a kind no file has.
const char* dropFileName(DropFileKind kind);

}  // namespace dropfiles
