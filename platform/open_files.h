#pragma once
// The regular files that another process of this user holds open, each with
// the offset it has reached: how far a program that reads its files straight
// through has come, learnt without a word from it, and so without waking
// anyone for each block it moves. Tests use platform/fake/fake_open_files.h.
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace platform {

struct OpenFile {
    // As FileFacts tells them: the same values are the same file.
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t position = 0;
};

class OpenFiles {
public:
    virtual ~OpenFiles() = default;
    // Whether this machine lets this user's processes be looked at so.
    virtual bool available() = 0;
    // Nothing when the process has gone or may not be looked at.
    virtual std::vector<OpenFile> of(pid_t process) = 0;
};

}  // namespace platform
