#include "vantry/session_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dropfiles/common.h"
#include "platform/failure.h"
#include "platform/serial_device.h"
#include "vantry/caller_port.h"

namespace vantry {

namespace {

// "a socket", "a terminal", "a pipe", "a device" or "a file" for an open
// descriptor; empty when it is not open.
std::string kindOfDescriptor(int fd) {
    struct stat st {};
    if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) return "";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (isatty(fd)) return "a terminal";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "a file";
}

bool isSocketKind(const std::string& kind) { return kind == "a socket"; }

// What a handed-over line must be, as the line itself takes it.
bool carriesALine(const std::string& kind) { return kind == "a socket" || kind == "a terminal" || kind == "a pipe"; }

// The terminal device a descriptor or a path is; 0 for anything else.
dev_t terminalOf(int fd) {
    struct stat st {};
    return fd >= 0 && isatty(fd) && fstat(fd, &st) == 0 ? st.st_rdev : 0;
}
dev_t terminalAt(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) ? st.st_rdev : 0;
}

// Typed at a console that is the caller's own terminal, every key the
// sysop's side reads is a byte the caller's side never gets.
std::string consoleOnTheLine(const platform::Environment& environment, dev_t line) {
    const std::string console = environment.get("VANTRY_CONSOLE").value_or("");
    if (line == 0 || terminalAt(console) != line) return "";
    return "VANTRY_CONSOLE names " + console +
           ", the caller's line itself: the sysop's console must be another terminal, or none.";
}

}  // namespace

std::string dropFileKindName(DropFileKind kind) {
    if (kind == DropFileKind::none) return "none";
    const char* name = dropfiles::dropFileName(kind);
    return name ? name : "kind " + std::to_string(int16_t(kind));
}

LineFacts examineLine(const platform::Environment& environment, const Session& s) {
    LineFacts facts;
    const bool telnetWanted = lineSpeaksTelnet(environment, s);
    if (s.localMode == 1) {
        facts.description = "local (no line; the transfers are replaced by notices)";
        return facts;
    }
    if (s.lineHandle > 0) {
        const std::string kind = kindOfDescriptor(s.lineHandle);
        facts.description = "descriptor " + std::to_string(s.lineHandle) + (kind.empty() ? "" : " (" + kind + ")");
        facts.telnet = telnetWanted && isSocketKind(kind);
        const std::string named =
            s.dropFileKind == DropFileKind::door32Sys ? "DOOR32.SYS line 2 names descriptor " : "Descriptor ";
        if (kind.empty()) {
            facts.problem = named + std::to_string(s.lineHandle) + ", which is not open.";
        } else if (kind != "a socket" && kind != "a terminal") {
            facts.problem = named + std::to_string(s.lineHandle) + ", which is " + kind + ", not a socket or terminal.";
        } else {
            facts.refusal = facts.problem = consoleOnTheLine(environment, terminalOf(s.lineHandle));
        }
        return facts;
    }
    if (s.fossilMode == 1) {
        const std::string in = kindOfDescriptor(STDIN_FILENO);
        const std::string out = kindOfDescriptor(STDOUT_FILENO);
        facts.description = "standard I/O" + (in.empty() ? "" : " (" + in + ")");
        facts.telnet = telnetWanted && isSocketKind(in);
        if (in.empty() || out.empty()) {
            facts.problem = "Standard input or output is not open for the caller's line.";
        } else if (!carriesALine(in) || !carriesALine(out)) {
            facts.problem = "Standard " + std::string(carriesALine(in) ? "output" : "input") + " is " +
                            (carriesALine(in) ? out : in) +
                            ", not a terminal, socket or pipe: a session would end with \"Fossil driver not "
                            "initialized!\".";
        } else {
            facts.refusal = facts.problem = consoleOnTheLine(environment, terminalOf(STDIN_FILENO));
        }
        return facts;
    }
    const std::string device = platform::serialDevicePath(environment, s.comPort);
    facts.description = "COM" + std::to_string(s.comPort) + " (" + device + ") at " + s.baudRate + " bps";
    if (access(device.c_str(), R_OK | W_OK) != 0) {
        facts.problem = "COM" + std::to_string(s.comPort) + " is " + device + ", which cannot be opened: " +
                        platform::systemReason(errno) + ".";
    }
    return facts;
}

}  // namespace vantry
