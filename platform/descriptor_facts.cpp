/*
 * Answers from kernel queries alone: fcntl, fstat and isatty for a descriptor, stat and access for
 * a path; a failed query becomes closed, 0 or an errno value.
 */
#include "platform/descriptor_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

DescriptorFacts descriptorFacts(int fd) {
    struct stat st {};
    if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) return {};
    if (S_ISSOCK(st.st_mode)) return {DescriptorFacts::Kind::socket};
    // A terminal is also a character device, so this test must precede S_ISCHR below.
    if (isatty(fd)) return {DescriptorFacts::Kind::terminal, uint64_t(st.st_rdev)};
    if (S_ISFIFO(st.st_mode)) return {DescriptorFacts::Kind::pipe};
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return {DescriptorFacts::Kind::device};
    return {DescriptorFacts::Kind::file};
}

uint64_t terminalDeviceAt(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) ? uint64_t(st.st_rdev) : 0;
}

int readWriteRefusal(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0 ? 0 : errno; }

}  // namespace platform
