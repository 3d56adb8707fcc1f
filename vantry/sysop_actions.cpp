#include "vantry/sysop_actions.h"

#include <limits>
#include <string>

#include "display/colour_output.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "vantry/continue_prompt.h"
#include "vantry/input.h"
#include "vantry/screen_repaint.h"
#include "session/time_of_day.h"
#include "session/trap.h"

namespace vantry {

namespace {

constexpr int16_t minutesPerDay = 1440;

// The screen and the typing an action interrupts.
struct Interrupted {
    platform::ScreenCells screen{};
    int16_t cursorRow = 1;
    int16_t cursorCol = 1;
    std::string inputResult;
};

Interrupted saveInterrupted(Door& door) {
    Interrupted saved;
    saved.screen = display::saveScreen(door);
    saved.cursorRow = door.session.cursorRow;
    saved.cursorCol = door.session.cursorCol;
    saved.inputResult = door.session.inputResult;
    return saved;
}

// Waits for ENTER, repaints the screen and puts the typing back.
void resumeInterrupted(Door& door, const Interrupted& saved) {
    Session& s = door.session;
    pressEnterPrompt(door);
    repaintSavedScreen(door, saved.screen);
    s.cursorRow = saved.cursorRow;
    s.cursorCol = saved.cursorCol;
    display::colourOutput(door, "", {.row = s.cursorRow, .column = s.cursorCol});
    s.inputResult = saved.inputResult;
}

// The sysop's terminal belongs to the shell for as long as it runs, and to
// the door again afterwards, also when no shell could be started and the
// error report is to be shown.
class ConsoleLentToShell {
public:
    explicit ConsoleLentToShell(platform::Console& console) : console_(console) { console_.suspend(); }
    ~ConsoleLentToShell() { console_.resume(); }
    ConsoleLentToShell(const ConsoleLentToShell&) = delete;
    ConsoleLentToShell& operator=(const ConsoleLentToShell&) = delete;

private:
    platform::Console& console_;
};

void clearBothScreens(Door& door) {
    display::clearScreen(door, 0);
}

std::string hoursAndMinutes(Door& door) { return timeOfDay(door).substr(0, 5); }

}  // namespace

void deductMinutes(Door& door, int minutes) {
    Session& s = door.session;
    const int total = s.timeDeducted + minutes;
    if (total < std::numeric_limits<int16_t>::min() || total > std::numeric_limits<int16_t>::max()) {
        fail(error::overflow);
    }
    s.timeDeducted = int16_t(total);
}

void runDosShell(Door& door) {
    Session& s = door.session;
    platform::Console& console = door.os.console;
    const Interrupted saved = saveInterrupted(door);

    display::newLines(door, 1);
    display::colourOutput(door, "Sysop has exited to DOS ...", {.foreground = 12, .lineEndAfter = true});
    display::newLines(door, 1);

    console.setWindow(1, 25);
    console.clearWindow();
    {
        ConsoleLentToShell lent(console);
        door.os.runner.runShell();
    }
    console.clearWindow();
    s.lastActivity = secondsSinceMidnight(door);

    clearBothScreens(door);
    display::newLines(door, 2);
    display::colourOutput(door, "I'm back. Thanks for waiting!",
                          {.foreground = 11, .lineEndAfter = true, .centre = true});
    resumeInterrupted(door, saved);
}

void runChat(Door& door) {
    Session& s = door.session;
    platform::Console& console = door.os.console;
    const int16_t savedDisplay = s.localDisplay;
    s.localDisplay = -1;
    const Interrupted saved = saveInterrupted(door);

    clearBothScreens(door);
    display::colourOutput(door, "Sysop CHAT active at " + hoursAndMinutes(door), {.lineEndAfter = true});
    const int16_t startMinute = sessionMinute(door);
    s.chatActive = 1;
    s.cursorRow = 3;
    s.cursorCol = 1;
    console.moveCursor(s.cursorRow, s.cursorCol);

    // Both sides type into the same line; the sysop's ESC ends the chat.
    while (s.inputResult != s.escapeText) {
        readInput(door, {.echoForeground = 10, .promptForeground = 11});
        console.moveCursor(s.cursorRow, s.cursorCol);
    }

    s.inputResult.clear();
    display::newLines(door, 2);
    display::colourOutput(door, "Sysop CHAT ended at " + hoursAndMinutes(door), {.lineEndAfter = true});
    // The chat is on the sysop, not on the caller's time; one that ran past
    // midnight is as long as it lasted, and a change of the clocks meanwhile
    // makes it no longer or shorter.
    const int length = (sessionMinute(door) - startMinute + minutesPerDay) % minutesPerDay;
    deductMinutes(door, -length);
    display::drawStatusLine(door);

    s.chatActive = 0;
    s.localDisplay = savedDisplay;
    if (s.localDisplay == 0) {
        console.setColour(7, 0);
        console.setWindow(1, 25);
        console.clearWindow();
    }
    resumeInterrupted(door, saved);
}

}  // namespace vantry
