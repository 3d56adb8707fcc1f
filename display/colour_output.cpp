#include "display/colour_output.h"

#include <algorithm>
#include <cstddef>

#include "display/colour_codes.h"
#include "session/trap.h"

namespace display {

using vantry::Door;
using vantry::Session;
using vantry::Trap;
using vantry::TrapGroup;

namespace {

const std::string reset = "\x1b[0m";

int16_t clamp(int16_t value, int16_t low, int16_t high) { return std::min(std::max(value, low), high); }

std::string withCase(std::string_view text, LetterCase letterCase) {
    std::string converted(text);
    for (char& c : converted) {
        if (letterCase == LetterCase::upper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (letterCase == LetterCase::lower && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return converted;
}

// `sequence` followed by `text`, blinking when asked. The intensity digit
// of a bright colour must stay "1", so a bright colour gets the sequence
// twice, the second copy blinking.
std::string colouredForm(const std::string& sequence, std::string_view text, bool blink, int16_t colour) {
    std::string coloured = sequence;
    if (blink && colour > 7) coloured += sequence;
    coloured += text;
    if (blink) coloured[colour > 7 ? 12 : 2] = '5';
    return coloured;
}

void eraseFirst(std::string& text, char c) {
    const auto at = text.find(c);
    if (at != std::string::npos) text.erase(at, 1);
}

// Where stripColourCodes starts; its result is the same from any position
// before the first modifier.
int16_t stripStart(const std::string& plain) {
    const auto star = plain.find('*');
    const auto percent = plain.find('%');
    if (star == std::string::npos || percent == std::string::npos) return 1;
    return int16_t(std::min(star, percent) + 1);
}

// The first code character at or after `from` that has a twin later on.
std::size_t findOpening(const std::string& coloured, std::size_t from) {
    for (std::size_t at = from; at < coloured.size(); ++at) {
        if (isColourCode(coloured[at]) && coloured.find(coloured[at], at + 1) != std::string::npos) return at;
    }
    return std::string::npos;
}

struct Call {
    int16_t foreground;
    int16_t background;
    bool blink;
    std::string base;  // the colour sequence of the call's own colours
};

// Rebuilds `coloured` around the pair opening at `opening`; `plain` loses
// the pair's code characters.
void colourPair(const Session& s, const Call& call, std::string& coloured, std::string& plain,
                std::size_t opening) {
    const char code = coloured[opening];
    const std::size_t closing = coloured.find(code, opening + 1);
    int16_t colour = colourOfCode(code);
    eraseFirst(plain, code);
    eraseFirst(plain, code);

    auto modifierAt = [&](std::size_t back) {
        return opening >= back ? coloured[opening - back] : '\0';
    };
    bool blink = false;
    std::size_t prefixEnd = opening;
    if (isColourModifier(modifierAt(2)) && isColourModifier(modifierAt(1)) && modifierAt(2) != modifierAt(1)) {
        prefixEnd = opening - 2;
        blink = true;
        colour -= 8;
    } else if (modifierAt(1) == '*') {
        prefixEnd = opening - 1;
        colour -= 8;
    } else if (modifierAt(1) == '%') {
        prefixEnd = opening - 1;
        blink = true;
    }

    const std::string_view view(coloured);
    const std::string stretch = colouredForm(colourSequence(s, colour, call.background),
                                             view.substr(opening + 1, closing - opening - 1), blink, colour);
    const std::string suffix = colouredForm(call.base, view.substr(closing + 1), call.blink, call.foreground);
    coloured = std::string(view.substr(0, prefixEnd)) + reset + stretch + reset + suffix;
}

// `text` already has its letter case.
void writeOut(Door& door, std::string text, const ColourOutputArgs& how) {
    Trap trap(door, TrapGroup::output);
    Session& s = door.session;

    trap.at(2000);
    if (how.row != 0) s.cursorRow = how.row;
    if (how.column != 0) s.cursorCol = how.column;

    trap.at(2010);
    const Call call{how.foreground, how.background, how.blink,
                    colourSequence(s, how.foreground, how.background)};
    std::string coloured = colouredForm(call.base, text, call.blink, how.foreground);
    std::string plain = text;

    trap.at(2020);
    if (how.colourCodes) {
        if (plain.find_first_of("*%") != std::string::npos) {
            stripColourCodes(plain, stripStart(plain));
        }
        // Scanning resumes just after where the opening character stood,
        // which lies inside the sequences put before the stretch, so pairs
        // inside a stretch are coloured too.
        std::size_t from = 0;
        for (std::size_t opening; (opening = findOpening(coloured, from)) != std::string::npos;) {
            colourPair(s, call, coloured, plain, opening);
            from = opening + 1;
        }
    }

    trap.at(2030);
    s.cursorRow = clamp(s.cursorRow, 1, 23);
    s.cursorCol = clamp(s.cursorCol, 1, 80);
    if (how.centre && plain.size() <= 80) {
        const int16_t spare = int16_t(80 - plain.size());
        s.cursorCol = spare >= 2 ? int16_t(spare / 2) : int16_t(1);
    }

    trap.at(2040);
    std::string outgoing;
    if (s.ansiActive == -1) {
        outgoing = "\x1b[" + std::to_string(s.cursorRow) + ";" + std::to_string(s.cursorCol) + "f";
        outgoing += s.ansiRequested == -1 ? coloured : plain;
        outgoing += reset;
    } else {
        outgoing = plain;
    }

    // The caller first: an echo must not wait for the local screen's work,
    // and nobody can see which of the two got the bytes first.
    trap.at(2060);
    if (s.localMode == 0) door.os.line.sendText(how.beep ? outgoing + '\a' : outgoing);

    trap.at(2050);
    {
        const platform::Console::Hidden unseen(door.os.console, s.localDisplay != -1);
        door.os.console.moveCursor(s.cursorRow, s.cursorCol);
        door.os.console.write(outgoing);
    }

    trap.at(2070);
    s.cursorCol = int16_t(std::min<std::size_t>(std::size_t(s.cursorCol) + plain.size(), 80));
    if (how.lineEndAfter) newLines(door, 1);

    trap.at(2075);
    door.os.console.setColour(15, 0);
}

}  // namespace

void colourOutput(Door& door, std::string& text, const ColourOutputArgs& how) {
    if (how.letterCase != LetterCase::asItStands) text = withCase(text, how.letterCase);
    writeOut(door, text, how);
}

void colourOutput(Door& door, std::string_view text, const ColourOutputArgs& how) {
    writeOut(door, withCase(text, how.letterCase), how);
}

}  // namespace display
