#pragma once
// The local screen as video memory held it: 80 x 25 cells of CP437 character
// and PC attribute, kept by a terminal emulator (libvterm) that is fed the
// same UTF-8 and escape sequences as the real terminal.
#include <string>
#include <string_view>

#include "platform/console.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace platform {

// The ANSI palette and the PC's colour numbers differ in the order of red and
// blue: swapping bits 0 and 2 converts either way (bit 3, bright, stays).
constexpr int ansiPcColour(int colour) { return (colour & 0x0A) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

class ScreenModel {
public:
    ScreenModel();
    ~ScreenModel();
    ScreenModel(const ScreenModel&) = delete;
    ScreenModel& operator=(const ScreenModel&) = delete;

    // Terminal output as UTF-8 text with escape sequences.
    void feed(std::string_view utf8);

    Cell cell(int row, int column) const;  // 1-based
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return properties_.cursorVisible; }
    // The SGR sequence that brings a terminal to the current pen (colours,
    // bold, blink, reverse, underline), so that a cell write can put it back.
    std::string penSgr() const;

    // What libvterm reports as terminal properties.
    struct Properties {
        bool cursorVisible = true;
    };

private:
    VTerm* vterm_;
    VTermState* state_;
    VTermScreen* screen_;
    Properties properties_;
};

}  // namespace platform
