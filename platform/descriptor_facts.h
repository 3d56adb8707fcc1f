#pragma once
// What a descriptor or a device the BBS names for the caller's line is,
// told without opening or changing anything, so that the door can say why
// a line cannot serve before it tries (the set-up check, the refusal of a
// console that is the line itself).
#include <cstdint>
#include <string>

namespace platform {

struct DescriptorFacts {
    enum class Kind { closed, socket, terminal, pipe, device, file };
    Kind kind = Kind::closed;
    // The terminal device of a terminal (its st_rdev); 0 for anything else.
    uint64_t terminal = 0;
};

DescriptorFacts descriptorFacts(int fd);

// The terminal device the character device at `path` is; 0 for anything
// else, a missing path included.
uint64_t terminalDeviceAt(const std::string& path);

// 0 when this user may open `path` for reading and writing, else the
// system's reason (an errno value).
int readWriteRefusal(const std::string& path);

}  // namespace platform
