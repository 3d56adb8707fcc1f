/*
 * Lists a process's regular files by walking its /proc/PID/fd folder: each entry is looked up
 * through its link for device and inode, and its offset is read from the entry of the same name in
 * /proc/PID/fdinfo. The process may keep running meanwhile, so a descriptor that closes between
 * these steps is left out, and a folder that cannot be opened yields an empty list.
 */
#include "platform/proc_open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

namespace platform {

namespace {

// The "pos:" figure of one descriptor; -1 when it cannot be read.
int64_t positionOf(int fdinfoFolder, const char* descriptor) {
    const int info = openat(fdinfoFolder, descriptor, O_RDONLY | O_CLOEXEC);
    if (info < 0) return -1;
    char text[256];
    ssize_t got = -1;
    do got = read(info, text, sizeof text - 1);
    while (got < 0 && errno == EINTR);
    close(info);
    if (got <= 0) return -1;
    const std::string_view lines(text, size_t(got));
    constexpr std::string_view tag = "pos:";
    if (!lines.starts_with(tag)) return -1;
    size_t at = tag.size();
    while (at < lines.size() && (lines[at] == ' ' || lines[at] == '\t')) ++at;
    // Stays -1 when no number follows, since from_chars leaves its target alone on failure. With
    // "pos:", a tab and "4096", parsing starts at index 5 and stops at the newline, giving 4096.
    int64_t position = -1;
    std::from_chars(lines.data() + at, lines.data() + lines.size(), position);
    return position;
}

}  // namespace

bool ProcOpenFiles::available() { return access("/proc/self/fdinfo", R_OK | X_OK) == 0; }

std::vector<OpenFile> ProcOpenFiles::of(pid_t process) {
    std::vector<OpenFile> files;
    const std::string base = "/proc/" + std::to_string(process);
    const int fdFolder = open((base + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0) return files;
    const int fdinfoFolder = open((base + "/fdinfo").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // closedir() also closes the descriptor its listing was made from, so it gets a duplicate;
    // fdFolder itself is still needed by fstatat() in the loop and is closed at the end.
    DIR* listing = fdinfoFolder < 0 ? nullptr : fdopendir(dup(fdFolder));
    for (const dirent* entry = listing ? readdir(listing) : nullptr; entry; entry = readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        // The link followed: the open file itself, also once its name has
        // been unlinked.
        struct stat facts {};
        if (fstatat(fdFolder, entry->d_name, &facts, 0) != 0 || !S_ISREG(facts.st_mode)) continue;
        const int64_t position = positionOf(fdinfoFolder, entry->d_name);
        if (position < 0) continue;
        files.push_back({uint64_t(facts.st_dev), uint64_t(facts.st_ino), position});
    }
    if (listing) closedir(listing);
    if (fdinfoFolder >= 0) close(fdinfoFolder);
    close(fdFolder);
    return files;
}

}  // namespace platform
