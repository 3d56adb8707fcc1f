#include "vantry/input.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "display/colour_output.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "session/cursor_reports.h"
#include "vantry/input_wait.h"
#include "vantry/session_end.h"
#include "vantry/sysop_keys.h"
#include "session/time_of_day.h"
#include "vantry/time_watch.h"
#include "session/trap.h"

namespace vantry {

namespace {

constexpr char backspaceKey = 8;
constexpr char enterKey = 13;
constexpr int16_t escapeKeyCode = 27;
constexpr int16_t wrapColumn = 80;
// Room for the completed lines of one word-wrapped entry; the wrap that
// fills the last of them ends the entry.
constexpr size_t wrappedLinesHeld = 20;

// The received bytes that the character handling passes over: control
// characters other than backspace and ENTER, everything above 127, and "*"
// where the BBS's FOSSIL driver uses it. Such a byte changes nothing but the
// pass it takes, so a run of them is dropped at once rather than a pass each.
std::bitset<256> ignoredReceivedBytes(int16_t fossilMode) {
    std::bitset<256> ignored;
    for (int byte = 0; byte < 256; ++byte) ignored[byte] = byte < 32 || byte > 127;
    ignored[backspaceKey] = false;
    ignored[enterKey] = false;
    ignored['*'] = fossilMode == 1;
    return ignored;
}

bool isPrintable(const std::string& key) {
    return key.size() == 1 && uint8_t(key[0]) >= 32 && uint8_t(key[0]) <= 127;
}
bool startsAboveAscii(const std::string& key) { return !key.empty() && uint8_t(key[0]) > 127; }
// A letter of the sysop's keyboard beyond ASCII, as its CP437 character.
bool isCp437Letter(const std::string& key) { return key.size() == 1 && uint8_t(key[0]) > 127; }

enum class Outcome { carryOn, normalReturn, immediateReturn };

// One call of the engine: the wait, the text typed so far and the screen
// lines it has wrapped over.
class InputCall {
public:
    InputCall(Door& door, const ReadInputArgs& args)
        : door_(door), s_(door.session), args_(args), timeout_(std::llabs(int64_t(args.timeoutSeconds))),
          ignored_(ignoredReceivedBytes(door.session.fossilMode)) {}

    void begin(Trap& trap) {
        trap.at(1140);
        door_.os.console.setCursorVisible(true);
        s_.inputResult.clear();
        startSecond_ = secondsSinceMidnight(door_);
        s_.lastActivity = startSecond_;
        trap.at(1145);
        display::colourOutput(door_, args_.prompt,
                              {.foreground = args_.promptForeground,
                               .background = args_.promptBackground,
                               .row = args_.promptRow,
                               .column = args_.promptColumn,
                               .colourCodes = true});
        // A caller that took none of the prompt for too long is gone before
        // the first pass counts its silence as inactivity.
        checkpoint(door_);
        // Typing starts where the prompt left the cursor; stepping back onto
        // the first wrapped line counts from there.
        startCol_ = s_.cursorCol;
    }

    // One pass of the loop; true when the call is to return.
    bool pass(Trap& trap) {
        trap.at(1150);
        s_.lastActivity = checkTimeLimits(door_, s_.lastActivity);
        trap.at(1155);
        const bool refreshed = refreshStatus();
        trap.at(1160);
        checkCarrier();
        trap.at(1165);
        const std::string remote = readRemote();
        trap.at(1170);
        const std::string local = door_.os.console.readKey();
        trap.at(1175);
        Outcome outcome = handleCharacter(remote, local);
        if (outcome == Outcome::carryOn && !local.empty()) {
            trap.at(1180);
            outcome = handleSysopKey(local);
        }
        if (outcome == Outcome::carryOn) {
            trap.at(1185);
            outcome = checkTimeout();
        }
        if (outcome == Outcome::normalReturn) {
            trap.at(1190);
            normalReturn();
        }
        if (outcome != Outcome::carryOn) return true;
        // A refresh may have used up the caller's time: the next pass's
        // check acts on it at once, as in a loop that never sleeps.
        if (!byteArrived_ && local.empty() && !refreshed) waitForNextEvent();
        return false;
    }

private:
    bool remoteSession() const { return s_.localMode == 0; }
    int32_t now() { return secondsSinceMidnight(door_); }

    // True when it drew the status line.
    bool refreshStatus() {
        if (now() % 30 != 0) {
            refreshLatch_ = false;
        } else if (!refreshLatch_) {
            display::drawStatusLine(door_);
            refreshLatch_ = true;
            return true;
        }
        return false;
    }

    void checkCarrier() {
        checkpoint(door_);
        if (remoteSession() && door_.os.line.noCarrier()) carrierLost(door_);
    }

    std::string readRemote() {
        byteArrived_ = false;
        if (!remoteSession()) return "";
        dropIgnoredCallerKeys(door_, ignored_);
        const uint8_t byte = readCallerKey(door_);
        byteArrived_ = byte != 0;
        // Under the FOSSIL choice the BBS's driver uses "*" itself.
        if (s_.fossilMode == 1 && byte == '*') return "";
        return std::string(1, char(byte));
    }

    Outcome handleCharacter(const std::string& remote, const std::string& local) {
        const std::string backspace(1, backspaceKey);
        const std::string enter(1, enterKey);
        if (remote == backspace || local == backspace) {
            eraseOne();
            return Outcome::carryOn;
        }
        if (remote == enter || local == enter) return Outcome::normalReturn;
        // In chat the sysop writes in a language of its own: é, ö or ß from
        // the console's keyboard reach both screens.
        const bool sysopLetter = s_.chatActive == 1 && isCp437Letter(local);
        if (startsAboveAscii(remote) || (startsAboveAscii(local) && !sysopLetter)) return Outcome::carryOn;
        if (!isPrintable(remote) && !isPrintable(local) && !sysopLetter) return Outcome::carryOn;
        return accept(isPrintable(local) || sysopLetter ? local[0] : remote[0]);
    }

    void eraseOne() {
        if (!s_.inputResult.empty() && !args_.echoTyped) {
            // Nothing typed was shown, so nothing on either screen is the
            // typing's to erase: the text before it stays whole.
            s_.inputResult.pop_back();
        } else if (!s_.inputResult.empty()) {
            stepCursorBack();
            if (remoteSession()) door_.os.line.sendText("\b \b");
            s_.inputResult.pop_back();
            door_.os.console.moveCursor(s_.cursorRow, s_.cursorCol);
            door_.os.console.setCursorVisible(true);
        } else if (!wrapped_.empty()) {
            stepBackOntoWrappedLine();
        }
    }

    // One cell back, to the end of the row above from column 1. The local
    // console blanks that cell itself, unseen with the display off, where its
    // screen still follows the caller's.
    void stepCursorBack() {
        const platform::Console::Hidden unseen(door_.os.console, s_.localDisplay != -1);
        const display::ScreenPlace blanked = display::localBackspace(door_);
        s_.cursorRow = blanked.row;
        s_.cursorCol = blanked.column;
    }

    void stepBackOntoWrappedLine() {
        s_.inputResult = wrapped_.back();
        const int16_t lineStart = wrapped_.size() == 1 ? startCol_ : int16_t(1);
        s_.cursorCol = int16_t(s_.inputResult.size() + lineStart);
        s_.cursorRow = int16_t(s_.cursorRow - 1);
        display::colourOutput(door_, "", {.row = s_.cursorRow, .column = s_.cursorCol});
        wrappedLength_ -= wrapped_.back().size();
        wrapped_.pop_back();
    }

    display::ColourOutputArgs echoColours() const {
        return {.foreground = args_.echoForeground, .background = args_.echoBackground};
    }

    size_t typedLength() const { return s_.inputResult.size() + wrappedLength_; }

    Outcome accept(char character) {
        s_.lastActivity = now();
        if (args_.maxLength > 0 && !args_.returnAtLimit && typedLength() >= size_t(args_.maxLength)) {
            display::colourOutput(door_, "", {.beep = true});
            return Outcome::carryOn;
        }
        if (args_.echoTyped) {
            display::colourOutput(door_, std::string_view(&character, 1), echoColours());
        }
        s_.inputResult.push_back(character);
        if (s_.cursorCol >= wrapColumn && wrapLastWord() && wrapped_.size() == wrappedLinesHeld) {
            return Outcome::normalReturn;
        }
        if (args_.maxLength > 0 && args_.returnAtLimit && typedLength() >= size_t(args_.maxLength)) {
            return Outcome::normalReturn;
        }
        return Outcome::carryOn;
    }

    // Moves the word being typed to the next line; false when the line holds
    // no blank to break at.
    bool wrapLastWord() {
        const size_t blank = s_.inputResult.rfind(' ');
        if (blank == std::string::npos) return false;
        const size_t kept = blank + 1;
        const std::string word = s_.inputResult.substr(kept);
        wrapped_.push_back(s_.inputResult.substr(0, kept));
        wrappedLength_ += kept;
        s_.cursorCol = int16_t(s_.cursorCol - word.size());
        display::colourOutput(door_, std::string(word.size(), ' '),
                              {.foreground = args_.echoForeground,
                               .background = args_.echoBackground,
                               .row = s_.cursorRow,
                               .column = s_.cursorCol,
                               .lineEndAfter = true});
        display::colourOutput(door_, word, echoColours());
        s_.inputResult = word;
        return true;
    }

    Outcome handleSysopKey(const std::string& local) {
        s_.lastActivity = now();
        decodeKey(door_, local);
        dispatchSysopKey(door_);
        if (s_.lastKeyCode == escapeKeyCode && s_.chatActive == 1) {
            s_.inputResult = s_.escapeText;
            return Outcome::immediateReturn;
        }
        return Outcome::carryOn;
    }

    Outcome checkTimeout() {
        if (timeout_ == 0 || secondsSince(startSecond_, now()) <= timeout_) return Outcome::carryOn;
        s_.inputResult = "-1";
        return Outcome::immediateReturn;
    }

    void normalReturn() {
        if (s_.suppressNextNewline == 1) {
            s_.suppressNextNewline = 0;
        } else {
            display::newLines(door_, 1);
        }
        std::string joined;
        for (const std::string& line : wrapped_) joined += line;
        s_.inputResult = joined + s_.inputResult;
    }

    // Nothing arrived in this pass: sleep in the kernel until something
    // arrives or the next second at which a timed check could act.
    void waitForNextEvent() {
        if (remoteSession() && callerKeyWaiting(door_)) return;
        const int64_t ofDay = door_.clock.millisecondsOfDay(door_.os.clock);
        InputClock clock;
        clock.second = int32_t(ofDay / 1000);
        clock.millisecond = int32_t(ofDay % 1000);
        clock.startSecond = startSecond_;
        clock.timeoutSeconds = timeout_;
        clock.lastActivity = s_.lastActivity;
        clock.inactivityTimeout = s_.inactivityTimeout;
        clock.remote = s_.baudRate != "LOCAL" || s_.localMode == 0;
        int64_t ms = millisecondsToNextEvent(clock);
        // The start of a cursor report goes on as keys if its rest never comes.
        if (const int64_t held = millisecondsUntilHeldKeys(door_); remoteSession() && held >= 0) {
            ms = std::min(ms, held);
        }
        if (ms <= 0) return;
        const int64_t clocksBefore = timeOfDayAheadOfSession(door_);
        door_.os.waiter.waitForInput(std::chrono::milliseconds(ms));
        // A loop that never slept would have passed through the seconds
        // slept over, and one that is no multiple of 30 re-arms the refresh.
        if (now() != clock.second) refreshLatch_ = false;
        // The clocks changed meanwhile: the status line's time of day
        // follows at once rather than at the next refresh.
        if (clocksChangedSince(clocksBefore)) display::drawStatusLine(door_);
    }

    bool clocksChangedSince(int64_t aheadBefore) {
        constexpr int64_t dayMs = 86'400'000;
        constexpr int64_t drift = 1000;  // what a slewing clock may gather in a long wait
        const int64_t moved = ((timeOfDayAheadOfSession(door_) - aheadBefore) % dayMs + dayMs) % dayMs;
        return moved >= drift && moved <= dayMs - drift;
    }

    Door& door_;
    Session& s_;
    const ReadInputArgs args_;
    const int64_t timeout_;
    const std::bitset<256> ignored_;

    int32_t startSecond_ = 0;
    int16_t startCol_ = 1;
    std::vector<std::string> wrapped_;
    size_t wrappedLength_ = 0;
    bool refreshLatch_ = false;
    bool byteArrived_ = false;
};

}  // namespace

void readInput(Door& door, const ReadInputArgs& args) {
    Trap trap(door, TrapGroup::framework);
    InputCall call(door, args);
    call.begin(trap);
    while (!call.pass(trap)) {
    }
}

void decodeKey(Door& door, const std::string& key) {
    Trap trap(door, TrapGroup::framework);
    trap.at(1075);
    const std::string padded = key + std::string(2, '\0');
    door.session.lastKeyCode = int16_t(uint8_t(padded[0]) | uint8_t(padded[1]) << 8);
}

}  // namespace vantry
