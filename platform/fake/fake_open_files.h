#pragma once
// Open files as a test plants them, per process.
#include <map>
#include <vector>

#include "platform/open_files.h"

namespace platform {

class FakeOpenFiles : public OpenFiles {
public:
    std::map<pid_t, std::vector<OpenFile>> open;
    int looks = 0;  // calls so far
    bool looking = true;

    bool available() override { return looking; }
    std::vector<OpenFile> of(pid_t process) override {
        ++looks;
        const auto it = open.find(process);
        return it == open.end() ? std::vector<OpenFile>{} : it->second;
    }
};

}  // namespace platform
