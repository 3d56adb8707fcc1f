/*
 * Gives the fuzz targets their disk, their input and their verdict. The path helpers all go
 * through one scratch directory, made on first use, which becomes the process's current directory
 * and its DRIVE_C. A target cuts its input into sections, turns them into files, arguments or
 * timed keystrokes, and passes the operation to runTrapped, which sorts the way it ended into an
 * Outcome. A broken rule goes to die, which aborts the process.
 */
#include "fuzz/fuzz_door.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/paths.h"
#include "vantry/error_report.h"
#include "session/text.h"

namespace fuzzing {

namespace fs = std::filesystem;

namespace {

// Made once per process below TOLVEX_FUZZ_SCRATCH_BASE (fuzz/run.sh sets
// it, and removes it afterwards, whatever way the targets ended), else in
// memory-backed storage where there is some, since the writers sync every
// file they write.
fs::path scratchBase() {
    // A variable set to nothing counts as unset.
    if (const char* base = std::getenv("TOLVEX_FUZZ_SCRATCH_BASE"); base && *base) return base;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

// Owns the directory and, with it, process-wide state: the current directory, DRIVE_C and PCBDAT.
class Scratch {
public:
    Scratch() {
        const fs::path base = scratchBase();
        std::string pattern = (base / "tolvex-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so path_ can only be taken afterwards.
        if (!mkdtemp(pattern.data())) die("cannot make a scratch directory");
        path_ = pattern;
        fs::current_path(path_);
        setenv("DRIVE_C", path_.c_str(), 1);
        unsetenv("PCBDAT");
    }
    ~Scratch() {
        std::error_code ec;
        // Steps out of the directory before deleting it. The error codes keep a failed cleanup
        // from throwing out of a destructor.
        fs::current_path("/", ec);
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The static is built at the first call and destroyed at a normal exit; the abort in die skips
// that destruction.
Scratch& scratch() {
    static Scratch instance;
    return instance;
}

// Compares whole components: "a/../b" matches, "a..b" does not.
bool hasParentStep(const std::string& path) {
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part == "..") return true;
    }
    return false;
}

// With TOLVEX_FUZZ_TRACE set, each operation's ending goes to standard
// error, to see what an input reaches (run the target on a file).
void trace(const vantry::Door& door, const Outcome& outcome) {
    static const bool tracing = std::getenv("TOLVEX_FUZZ_TRACE") != nullptr;
    if (!tracing) return;
    // Indexed by the value of Ending, so the order must follow that enum.
    const char* endings[] = {"returned", "failed", "ended the process"};
    std::fprintf(stderr, "fuzz trace: %s, code %d, location %d\n", endings[int(outcome.ending)], outcome.code,
                 int(door.trap.claimedLocation));
}

}  // namespace

void die(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n*** fuzz invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

// Empties the directory but keeps it, since DRIVE_C and the path held by scratch() go on naming
// it. The current directory is set again in case the last input moved it.
void clearScratch() {
    const Scratch& s = scratch();
    std::error_code ec;
    fs::current_path(s.path(), ec);
    for (const auto& entry : fs::directory_iterator(s.path())) fs::remove_all(entry.path(), ec);
}

std::string scratchPath(const std::string& relative) { return scratch().path() + "/" + relative; }

// Makes the parent directories first, and replaces a file already there.
void writeScratchFile(const std::string& relative, std::string_view bytes) {
    const fs::path target = scratchPath(relative);
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

bool scratchFileExists(const std::string& relative) { return fs::exists(scratchPath(relative)); }

// A missing file reads as an empty string; scratchFileExists tells the two apart.
std::string readScratchFile(const std::string& relative) {
    std::ifstream in(scratchPath(relative), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool insideScratch(const std::string& dosPath) {
    const std::string resolved = platform::resolvePath(dosPath);
    if (resolved.empty() || hasParentStep(resolved)) return false;
    if (resolved[0] != '/') return true;  // below the current directory, the scratch one
    // The slash after the directory name keeps out a sibling whose name merely begins the same
    // way.
    return resolved.rfind(scratch().path() + "/", 0) == 0;
}

bool writesStayInScratch(const vantry::Session& s) {
    for (const std::string& path : {s.dropFilePath, s.usersFilePath, s.callerLogPath, s.pcbDatPath}) {
        if (!path.empty() && !insideScratch(vantry::trimmed(path))) return false;
    }
    return true;
}

void requireCursorOnSessionScreen(const vantry::Session& s) {
    if (s.cursorRow < 1 || s.cursorRow > 23 || s.cursorCol < 1 || s.cursorCol > 80) {
        die("the output cursor left the session screen at",
            std::to_string(s.cursorRow) + "," + std::to_string(s.cursorCol));
    }
}

namespace {

// Delays add up: the pairs (5, a), (0, b), (10, c) deliver at 500, 500 and 1500 ms. An odd byte at
// the end is ignored.
template <typename Deliver>
void schedule(std::string_view pairs, Deliver deliver) {
    int64_t at = 0;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        // Through uint8_t, because a signed char would turn delays above 127 negative and run time
        // backwards.
        at += int64_t(uint8_t(pairs[i])) * 100;
        deliver(std::string(1, pairs[i + 1]), at);
    }
}

}  // namespace

void scheduleCallerBytes(platform::FakeLine& line, std::string_view pairs) {
    schedule(pairs, [&](const std::string& byte, int64_t at) { line.arrive(byte, at); });
}

void scheduleConsoleKeys(platform::FakeTerminal& terminal, std::string_view pairs) {
    schedule(pairs, [&](const std::string& byte, int64_t at) { terminal.type(byte, at); });
}

// With a count of 3, "a", separator, "b" gives "a", "b" and an absent third. Input that ends right
// after a separator gives a present but empty section, hence the <= in the loop.
std::vector<std::optional<std::string>> splitSections(const uint8_t* data, size_t size, size_t count) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::optional<std::string>> sections(count);
    size_t start = 0;
    for (size_t i = 0; i < count && start <= all.size(); ++i) {
        // The last section takes all that remains, separators included.
        const size_t end = i + 1 == count ? all.size() : all.find(sectionSeparator, start);
        if (end == std::string_view::npos) {
            sections[i] = std::string(all.substr(start));
            break;
        }
        sections[i] = std::string(all.substr(start, end - start));
        start = end + sectionSeparator.size();
    }
    return sections;
}

uint8_t ArgumentReader::byte() { return at_ < bytes_.size() ? uint8_t(bytes_[at_++]) : 0; }

int16_t ArgumentReader::int16() {
    // Read in a statement of its own, as the operands of | have no fixed order of evaluation.
    const uint16_t low = byte();
    return int16_t(uint16_t(low | byte() << 8));
}

int32_t ArgumentReader::int32() {
    // Through uint16_t, so that a low half of FF FF stays 65535 and does not spread its sign over
    // the high half.
    const uint32_t low = uint16_t(int16());
    return int32_t(low | uint32_t(uint16_t(int16())) << 16);
}

Outcome runTrapped(vantry::Door& door, const std::function<void()>& body) {
    std::optional<int> failure;
    const int exitCode = vantry::runEntry(door, [&] {
        try {
            body();
        } catch (const platform::Failure& f) {
            if (!door.trap.claimed) die("a failure escaped every error trap, error", std::to_string(f.code));
            // Kept here because runEntry hands back only an exit code; the rethrow then lets it
            // treat the failure as it would in the door.
            failure = f.code;
            throw;
        } catch (const std::exception& e) {
            die("an exception the error trap does not know:", e.what());
        }
    });
    // A recorded failure outranks the trap's ending flag.
    const Outcome outcome = failure ? Outcome{Ending::failed, *failure}
                                    : Outcome{door.trap.ending ? Ending::processEnded : Ending::returned, exitCode};
    trace(door, outcome);
    return outcome;
}

}  // namespace fuzzing
