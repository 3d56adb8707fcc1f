#include "platform/real_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/descriptor_facts.h"
#include "platform/fd_line.h"
#include "platform/fd_terminal.h"
#include "platform/process_runner.h"
#include "platform/real_clock.h"
#include "platform/real_dos.h"
#include "platform/real_environment.h"
#include "platform/real_file_system.h"
#include "platform/real_waiter.h"

namespace platform {
namespace {

bool standardInputIsSocket() { return descriptorFacts(STDIN_FILENO).kind == DescriptorFacts::Kind::socket; }

// The device `path` names is the terminal standard input is.
bool isStandardInputTerminal(const char* path) {
    const uint64_t input = descriptorFacts(STDIN_FILENO).terminal;
    return input != 0 && terminalDeviceAt(path) == input;
}

// The sysop's terminal: the door's own standard input and output, unless the
// caller's line holds those; then the device in VANTRY_CONSOLE, or none. A
// socket there is a caller's connection, never the sysop's terminal, and so
// is the caller's own terminal: the session refuses that line at start-up.
std::unique_ptr<FdTerminal> consoleTerminal(bool handedOver) {
    if (!handedOver && !standardInputIsSocket()) return std::make_unique<FdTerminal>(STDIN_FILENO, STDOUT_FILENO);
    const char* device = std::getenv("VANTRY_CONSOLE");
    if (!device || !*device) return nullptr;
    if (handedOver && isStandardInputTerminal(device)) {
        std::fprintf(stderr, "VANTRY_CONSOLE names %s, the caller's line itself: no console.\n", device);
        return nullptr;
    }
    return FdTerminal::openDevice(device);
}

// Members in the order they must come up: the console last of the devices,
// as it takes the terminal into raw mode.
class Real : public RealPlatform {
public:
    explicit Real(bool handedOver)
        : terminal_(consoleTerminal(handedOver)),
          console_(terminal_.get()),
          runner_(terminal_ ? terminal_->descriptor() : -1),
          waiter_(line_, terminal_.get()),
          services_{clock_, line_, console_, dos_, runner_, waiter_, files_, environment_} {
        if (terminal_) line_.keepApartFrom(terminal_->descriptor());
    }

    Services& services() override { return services_; }

private:
    RealDos dos_;
    RealFileSystem files_;
    RealEnvironment environment_;
    RealClock clock_;
    FdLine line_;
    std::unique_ptr<FdTerminal> terminal_;
    Console console_;
    ProcessRunner runner_;
    RealWaiter waiter_;
    Services services_;
};

}  // namespace

std::string commandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    line.erase(0, line.find_first_not_of(' '));
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return line;
}

std::unique_ptr<RealPlatform> RealPlatform::create(bool handedOver) { return std::make_unique<Real>(handedOver); }

}  // namespace platform
