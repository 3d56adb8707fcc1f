#pragma once
// While the door runs, a hang-up signal or a termination signal from the BBS
// means the caller is gone: the handlers only note it, and the line reports
// it as a lost carrier at the door's next look, also in a session without a
// line. Once noted it stays noted for the rest of the process, because
// nothing can take back a request to end.
namespace platform {

class LineSignals {
public:
    // Takes SIGHUP and SIGTERM over (without restarting interrupted calls, so
    // a wait in the kernel ends at once); the destructor puts back what was
    // there before.
    LineSignals();
    ~LineSignals();
    LineSignals(const LineSignals&) = delete;
    LineSignals& operator=(const LineSignals&) = delete;
};

// True once a hang-up or termination signal arrived while signals were taken.
bool lineSignalArrived();

}  // namespace platform
