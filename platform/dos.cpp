#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/paths.h"

namespace platform {
namespace {

// A DOS name ends at its first NUL character.
std::string linuxPath(const std::string& path) { return resolvePath(path.substr(0, path.find('\0'))); }

// The descriptors open as the process started, noted before the door opens
// anything of its own.
std::vector<int> openDescriptors() {
    std::vector<int> found;
    if (DIR* listing = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(listing)) {
            if (entry->d_name[0] == '.') continue;
            const int fd = std::atoi(entry->d_name);
            if (fd != dirfd(listing)) found.push_back(fd);
        }
        closedir(listing);
        return found;
    }
    for (int fd = 0; fd < 1024; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) found.push_back(fd);
    }
    return found;
}
const std::vector<int> startingDescriptors = openDescriptors();

}  // namespace

void delaySeconds(Services& os, int16_t count) {
    if (count <= 0) return;
    os.clock.sleep(std::chrono::seconds(count));
}

bool descriptorInherited(int descriptor) {
    return std::find(startingDescriptors.begin(), startingDescriptors.end(), descriptor) != startingDescriptors.end();
}

int16_t fileExists(const std::string& path) {
    if (path.empty() || path[0] == '\0') return 0;
    // Non-blocking, so that a FIFO without a writer cannot hold the test up.
    const int fd = open(linuxPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    // A FIFO, a device or a socket is no file the door can read.
    const bool openable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return openable ? -1 : 0;
}

int16_t directoryExists(const std::string& path, int16_t& found) {
    struct stat st {};
    found = 0;
    if (!path.empty() && path[0] != '\0' && stat(linuxPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        found = -1;
    }
    return found;
}

void dosVersion(Services& os, int16_t& major, int16_t& minor) {
    os.dos.version(major, minor);
    // DOS 1 reports a main number of 0.
    if (major == 0) {
        major = 1;
        minor = 0;
    }
}

void setExitCode(Services& os, int exitCode) { os.dos.storeExitCode(uint8_t(exitCode & 0xFF)); }

}  // namespace platform
