#include "vantry/session_facts.h"

#include <unistd.h>

#include "dropfiles/common.h"
#include "platform/descriptor_facts.h"
#include "platform/failure.h"
#include "platform/serial_device.h"
#include "vantry/caller_port.h"

namespace vantry {

namespace {

// "a socket", "a terminal", "a pipe", "a device" or "a file" for an open
// descriptor; empty when it is not open.
std::string kindOfDescriptor(int fd) {
    // By platform::DescriptorFacts::Kind.
    static constexpr const char* names[] = {"", "a socket", "a terminal", "a pipe", "a device", "a file"};
    return names[int(platform::descriptorFacts(fd).kind)];
}

bool isSocketKind(const std::string& kind) { return kind == "a socket"; }

// What a handed-over line must be, as the line itself takes it.
bool carriesALine(const std::string& kind) { return kind == "a socket" || kind == "a terminal" || kind == "a pipe"; }

// Typed at a console that is the caller's own terminal, every key the
// sysop's side reads is a byte the caller's side never gets.
std::string consoleOnTheLine(const platform::Environment& environment, int lineDescriptor) {
    const uint64_t line = platform::descriptorFacts(lineDescriptor).terminal;
    const std::string console = environment.get("VANTRY_CONSOLE").value_or("");
    if (line == 0 || platform::terminalDeviceAt(console) != line) return "";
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
            facts.refusal = facts.problem = consoleOnTheLine(environment, s.lineHandle);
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
            facts.refusal = facts.problem = consoleOnTheLine(environment, STDIN_FILENO);
        }
        return facts;
    }
    const std::string device = platform::serialDevicePath(environment, s.comPort);
    facts.description = "COM" + std::to_string(s.comPort) + " (" + device + ") at " + s.baudRate + " bps";
    if (const int refusal = platform::readWriteRefusal(device)) {
        facts.problem = "COM" + std::to_string(s.comPort) + " is " + device + ", which cannot be opened: " +
                        platform::systemReason(refusal) + ".";
    }
    return facts;
}

}  // namespace vantry
