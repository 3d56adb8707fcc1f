// colourOutput with any text and any arguments, on any session switches:
// embedded colour codes, centring, letter case, cursor placement.
//
// Input: sections (see fuzz_door.h): the arguments and switches (binary,
// read by ArgumentReader), the text.
//
// Beyond "no crash": the output cursor stays on the session screen (rows 1
// to 23, columns 1 to 80), and a letter-case change reaches the caller's
// text.
#include <cstdint>
#include <string>

#include "display/colour_output.h"
#include "fuzz/fuzz_door.h"
#include "session/door.h"

namespace {

// Ten 16-bit numbers, in the order of the arguments' fields; a flag is set
// by any number but 0, centring only by 1, and the letter case is upper for
// 1 and lower for -1.
display::ColourOutputArgs readArguments(fuzzing::ArgumentReader& in) {
    display::ColourOutputArgs a;
    a.foreground = in.int16();
    a.background = in.int16();
    a.blink = in.int16() != 0;
    a.beep = in.int16() != 0;
    a.row = in.int16();
    a.column = in.int16();
    a.lineEndAfter = in.int16() != 0;
    a.centre = in.int16() == 1;
    const int16_t letterCase = in.int16();
    a.letterCase = letterCase == 1    ? display::LetterCase::upper
                   : letterCase == -1 ? display::LetterCase::lower
                                      : display::LetterCase::asItStands;
    a.colourCodes = in.int16() != 0;
    return a;
}

bool hasLetterIn(const std::string& text, char first, char last) {
    for (char c : text) {
        if (c >= first && c <= last) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sections = fuzzing::splitSections(data, size, 2);
    fuzzing::ArgumentReader in(sections[0].value_or(""));
    const display::ColourOutputArgs a = readArguments(in);

    fuzzing::FuzzPlatform fake;
    vantry::Door door(fake.services);
    vantry::Session& s = door.session;
    s.ansiActive = in.flag();
    s.ansiRequested = in.flag();
    s.localDisplay = in.flag();
    s.localMode = in.byte() & 1;
    s.cursorRow = in.int16();
    s.cursorCol = in.int16();
    s.inputResult = (in.byte() & 1) ? "\r" : "";
    if (s.localMode == 0) fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .flowControl = 3});

    std::string text = sections[1].value_or("");
    const fuzzing::Outcome outcome = fuzzing::runTrapped(door, [&] {
        display::colourOutput(door, text, a);
    });
    if (outcome.ending != fuzzing::Ending::returned) return 0;
    fuzzing::requireCursorOnSessionScreen(s);
    if ((a.letterCase == display::LetterCase::upper && hasLetterIn(text, 'a', 'z')) ||
        (a.letterCase == display::LetterCase::lower && hasLetterIn(text, 'A', 'Z'))) {
        fuzzing::die("the letter case did not reach the caller's text");
    }
    return 0;
}
