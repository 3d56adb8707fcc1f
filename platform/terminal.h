#pragma once
// The sysop's terminal as a byte device under the console: the real one is a
// file descriptor in raw mode, tests use a fake that records what it got and
// plays back scripted key bytes.
#include <string>
#include <string_view>

namespace platform {

class Terminal {
public:
    virtual ~Terminal() = default;
    // Bytes as the terminal takes them (already UTF-8 where utf8() says so).
    virtual void write(std::string_view bytes) = 0;
    // Whatever key bytes wait, without waiting; empty when none.
    virtual std::string readAvailable() = 0;
    // Waits up to the given milliseconds for more key bytes (used to tell a
    // lone ESC from the start of a key sequence). True when some arrived.
    virtual bool waitForBytes(int milliseconds) = 0;
    virtual bool utf8() const = 0;
    // -1 when there is nothing to wait on.
    virtual int pollDescriptor() const = 0;
    // Raw mode while the door runs; the original mode back on every way out
    // and for as long as the sysop's shell runs.
    virtual void enterRawMode() = 0;
    virtual void restoreMode() = 0;
};

}  // namespace platform
