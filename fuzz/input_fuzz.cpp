// The input engine fed by a caller and a sysop who type anything at any
// moment: arbitrary bytes on the line, arbitrary key sequences on the
// console (so sysop keys, chat and the shell too), arbitrary arguments, a
// line that may hang up, any session switches and any time of day.
//
// Input: sections (see fuzz_door.h): the arguments and switches (binary,
// read by ArgumentReader), the prompt, the caller's bytes and the sysop's
// keys as (delay, byte) pairs.
//
// Beyond "no crash": the engine returns, ends the session, or reports a
// failure through the trap; on return the output cursor is on the session
// screen and a typed answer is no longer than asked for.
#include <cstdint>
#include <string>

#include "display/status_line.h"
#include "fuzz/fuzz_door.h"
#include "session/door.h"
#include "vantry/input.h"
#include "session/time_of_day.h"

namespace {

// All but the prompt, which has a section of its own.
vantry::ReadInputArgs readArguments(fuzzing::ArgumentReader& in) {
    vantry::ReadInputArgs a;
    a.maxLength = in.int16();
    a.timeoutSeconds = in.int32();
    a.echoForeground = in.int16();
    a.echoBackground = in.int16();
    a.returnAtLimit = (in.int16() & 1) != 0;
    a.promptForeground = in.int16();
    a.promptBackground = in.int16();
    a.promptRow = in.int16();
    a.promptColumn = in.int16();
    a.echoTyped = (in.int16() & 1) != 0;
    return a;
}

// The session as start-up would leave it, with the switches the fuzzer
// chose; a line that hangs up only where a port is open. The drop-file
// kinds are those whose session end writes no file.
void setUpSession(vantry::Door& door, fuzzing::FuzzPlatform& fake, fuzzing::ArgumentReader& in) {
    using vantry::DropFileKind;
    constexpr DropFileKind kinds[] = {DropFileKind::unused, DropFileKind::gtuser, DropFileKind::none};
    vantry::Session& s = door.session;
    fake.clock.set({2026, 12, 20, in.byte() % 24, in.byte() % 60, in.byte() % 60, 0});
    s.doorName = "Tolvex";
    s.doorVersion = " v1.0";
    s.userName = "Fuzz Caller";
    s.firstName = "Fuzz";
    s.baudRate = (in.byte() & 1) ? "LOCAL" : "38400";
    s.localMode = s.baudRate == "LOCAL" ? 1 : 0;
    s.localDisplay = in.flag();
    s.ansiActive = in.flag();
    s.ansiRequested = in.flag();
    s.fossilMode = in.byte() & 1;
    s.inactivityTimeout = in.int16();
    s.minutesLeft = in.int16();
    s.timeDeducted = in.int16();
    s.securityLevel = in.int32();
    s.timesOn = in.int16();
    s.errorCorrected = in.int16();
    s.dropFileKind = kinds[in.byte() % 3];
    s.pcbSysopFlag = (in.byte() & 1) ? "X" : "";
    s.lineEnd = "\r\n";
    s.escapeText = "\x1b";
    s.spaceText = " ";
    s.backspaceText = "\b";
    s.startMinute = vantry::sessionMinute(door);
    s.logonMinute = s.startMinute;
    s.logonTime = vantry::timeOfDay(door).substr(0, 5);
    s.lastActivity = vantry::secondsSinceMidnight(door);
    s.cursorRow = int16_t(1 + in.byte() % 23);
    s.cursorCol = int16_t(1 + in.byte() % 80);
    s.comPort = 1;
    const int16_t hangUpTenths = in.int16();
    if (s.localMode == 1) return;
    fake.line.openPort({.port = 1, .driver = platform::PortDriver::direct, .irqNumber = s.irqNumber, .flowControl = 3});
    door.carrierEventEnabled = true;
    if (hangUpTenths > 0) fake.line.hangUp(int64_t(hangUpTenths) * 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sections = fuzzing::splitSections(data, size, 4);
    fuzzing::ArgumentReader in(sections[0].value_or(""));
    vantry::ReadInputArgs a = readArguments(in);

    fuzzing::clearScratch();
    fuzzing::FuzzPlatform fake;
    vantry::Door door(fake.services);
    setUpSession(door, fake, in);
    // A local session has no caller; the fake line would still hold the
    // bytes as pending, which no real line without a port does.
    if (door.session.localMode == 0) fuzzing::scheduleCallerBytes(fake.line, sections[2].value_or(""));
    fuzzing::scheduleConsoleKeys(fake.terminal, sections[3].value_or(""));

    const std::string prompt = sections[1].value_or("");
    a.prompt = prompt;
    const fuzzing::Outcome outcome = fuzzing::runTrapped(door, [&] {
        display::drawStatusLine(door);
        vantry::readInput(door, a);
    });
    if (outcome.ending != fuzzing::Ending::returned) return 0;

    const vantry::Session& s = door.session;
    fuzzing::requireCursorOnSessionScreen(s);
    const bool typed = s.inputResult != "-1" && s.inputResult != s.escapeText;
    const bool limited = a.maxLength > 0;
    if (typed && limited && s.inputResult.size() > size_t(a.maxLength)) {
        fuzzing::die("the answer is longer than asked for:", std::to_string(s.inputResult.size()));
    }
    return 0;
}
