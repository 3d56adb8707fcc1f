#pragma once
// What every fuzz target shares: a door on the fake platform whose clock
// refuses to run for ever, a scratch directory standing for drive C:, the
// input split into the files it describes, and the one outcome allowed for
// any input: the operation returns, or it ends through the error trap or an
// orderly end of the process. Anything else stops the fuzzer with a report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/fake/fake_platform.h"
#include "platform/failure.h"
#include "session/door.h"

namespace fuzzing {

[[noreturn]] void die(const char* what, const std::string& detail = "");

// Days of fake time no single operation may outlast: a door that still waits
// after this is waiting for ever.
inline constexpr int64_t fakeTimeLimitMs = 10LL * 86'400'000;

class GuardedClock : public platform::FakeClock {
public:
    GuardedClock() : startMs_(milliseconds()) {}
    platform::LocalTime now() override {
        if (milliseconds() - startMs_ > fakeTimeLimitMs) die("the door never stops waiting");
        return FakeClock::now();
    }
    std::chrono::milliseconds monotonic() override {
        if (milliseconds() - startMs_ > fakeTimeLimitMs) die("the door never stops waiting");
        return FakeClock::monotonic();
    }

private:
    int64_t startMs_;
};

// The files and the environment of one input, in memory: the doors that
// input runs share them, and nothing reaches the machine's own files.
// Drive C: is the current directory, as with the scratch directory.
struct FuzzMachine {
    FuzzMachine() { files.drives['C'] = ""; }
    platform::FakeFileSystem files;
    platform::FakeEnvironment environment;
};

// The fake platform, built as the unit tests build theirs, over the guarded
// clock: on the scratch directory and the process's environment, or on a
// machine in memory.
struct FuzzPlatform {
    FuzzPlatform() : FuzzPlatform(realFiles, realEnvironment) {}
    explicit FuzzPlatform(FuzzMachine& machine) : FuzzPlatform(machine.files, machine.environment) {}
    FuzzPlatform(platform::FileSystem& files, platform::Environment& environment)
        : services{clock, line, console, dos, runner, waiter, files, environment} {}

    GuardedClock clock;
    platform::FakeLine line{clock};
    platform::FakeTerminal terminal{clock};
    platform::Console console{&terminal};
    platform::FakeDos dos;
    platform::FakeRunner runner{clock};
    platform::FakeWaiter waiter{clock, line, terminal};
    platform::RealFileSystem realFiles;
    platform::RealEnvironment realEnvironment;
    platform::Services services;
};

// One directory for the whole fuzzing process, the current directory and
// drive C:, emptied before every input.
void clearScratch();
std::string scratchPath(const std::string& relative);
void writeScratchFile(const std::string& relative, std::string_view bytes);
bool scratchFileExists(const std::string& relative);
std::string readScratchFile(const std::string& relative);
// True when `dosPath` names a place inside the scratch directory, so that
// a write-back to it cannot reach any other file of the machine.
bool insideScratch(const std::string& dosPath);

// The input as a bundle of sections, separated by sectionSeparator; a
// section the input does not reach is absent (a missing file).
inline constexpr std::string_view sectionSeparator = "\n--next-file--\n";
std::vector<std::optional<std::string>> splitSections(const uint8_t* data, size_t size, size_t count);

// Reads little-endian numbers from a section of arguments, zeros past its
// end.
class ArgumentReader {
public:
    explicit ArgumentReader(std::string bytes) : bytes_(std::move(bytes)) {}
    uint8_t byte();
    int16_t int16();
    int32_t int32();
    // A yes/no field: -1 or 0.
    int16_t flag() { return (byte() & 1) ? -1 : 0; }

private:
    std::string bytes_;
    size_t at_ = 0;
};

// Every file the drop-file writers of this session would write or append
// to lies inside the scratch directory.
bool writesStayInScratch(const vantry::Session& session);

// Bytes from the caller and keys from the sysop, as pairs of a delay (in
// tenths of a second after the one before) and one byte; bytes without a
// delay between them arrive together.
void scheduleCallerBytes(platform::FakeLine& line, std::string_view pairs);
void scheduleConsoleKeys(platform::FakeTerminal& terminal, std::string_view pairs);

// The output cursor is on the session screen: rows 1 to 23, columns 1 to 80.
void requireCursorOnSessionScreen(const vantry::Session& session);

enum class Ending { returned, failed, processEnded };

struct Outcome {
    Ending ending;
    int code;  // the error code, or the exit code
};

// Runs `body` the way the process entry does. A failure must have been
// claimed by the trap of the operation it came from; it then goes to the
// error reporter, as in the door. Any other exception is a fault.
Outcome runTrapped(vantry::Door& door, const std::function<void()>& body);

}  // namespace fuzzing
