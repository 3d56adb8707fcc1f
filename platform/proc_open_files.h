#pragma once
// Open files as Linux's /proc tells them: the descriptors in
// /proc/PID/fd, and the "pos:" line of each one's /proc/PID/fdinfo.
#include "platform/open_files.h"

namespace platform {

class ProcOpenFiles : public OpenFiles {
public:
    bool available() override;
    std::vector<OpenFile> of(pid_t process) override;
};

}  // namespace platform
