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

vantry::ColourOutputArgs readArguments(fuzzing::ArgumentReader& in) {
    vantry::ColourOutputArgs a;
    for (int16_t* value : {&a.foreground, &a.background, &a.blink, &a.beep, &a.row, &a.column, &a.lineEndAfter,
                           &a.centre, &a.letterCase, &a.colourCodes})
        *value = in.int16();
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
    const vantry::ColourOutputArgs a = readArguments(in);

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
        vantry::colourOutput(door, text, a);
    });
    if (outcome.ending != fuzzing::Ending::returned) return 0;
    fuzzing::requireCursorOnSessionScreen(s);
    if ((a.letterCase == 1 && hasLetterIn(text, 'a', 'z')) || (a.letterCase == -1 && hasLetterIn(text, 'A', 'Z'))) {
        fuzzing::die("the letter case did not reach the caller's text");
    }
    return 0;
}
