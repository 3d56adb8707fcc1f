#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

// "C:\X" becomes $DRIVE_C/X when DRIVE_C is set.
std::string replaceDrive(const std::string& path) {
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return path;
    const std::string name = std::string("DRIVE_") + char(std::toupper(static_cast<unsigned char>(path[0])));
    const char* directory = std::getenv(name.c_str());
    if (!directory || !*directory) return path;
    std::string rest = path.substr(2);
    if (!rest.empty() && rest[0] != '/') rest.insert(0, 1, '/');
    return directory + rest;
}

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path.append(name);
}

// A path as its names, joined again by single "/" (after one "/" when it
// starts at the root), so that every folder on the way is a prefix of it.
class Names {
public:
    explicit Names(const std::string& path) {
        if (path[0] == '/') text_ = "/";
        size_t start = 0;
        while (start <= path.size()) {
            const size_t end = std::min(path.find('/', start), path.size());
            if (end > start) {
                if (!starts_.empty()) text_ += '/';
                starts_.push_back(text_.size());
                text_.append(path, start, end - start);
            }
            start = end + 1;
        }
        starts_.push_back(text_.size() + 1);  // where a name after the last would start
    }
    size_t count() const { return starts_.size() - 1; }
    std::string name(size_t i) const { return text_.substr(starts_[i], starts_[i + 1] - 1 - starts_[i]); }
    // The path up to and with name `i`.
    std::string through(size_t i) const { return text_.substr(0, starts_[i + 1] - 1); }
    // The folder holding name `i` ("" for the working folder).
    std::string folderOf(size_t i) const { return i > 0 ? through(i - 1) : text_.substr(0, starts_[0]); }

private:
    std::string text_;
    std::vector<size_t> starts_;
};

// The entry of the folder open as `listing` spelled like `name`: the name
// itself when listed (a symbolic link whose target is missing, say), else the
// first in byte order of those in another letter case, so that the choice
// never depends on the order the folder lists them in. The entries are read
// straight into a buffer of this call's own: one read for most folders and a
// last one that finds the end, nothing allocated.
std::optional<std::string> entryLike(int listing, const std::string& name) {
    alignas(dirent64) char buffer[32 * 1024];
    std::optional<std::string> best;
    for (;;) {
        const ssize_t filled = getdents64(listing, buffer, sizeof buffer);
        if (filled <= 0) return best;
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (name == entry->d_name) return name;
            if (strcasecmp(entry->d_name, name.c_str()) == 0 && (!best || entry->d_name < *best)) best = entry->d_name;
        }
    }
}

// The same in the folder at `path` (empty: the working folder), or in the
// folder open as `at` when `path` is null. `listed` tells whether the folder
// could be listed at all.
std::optional<std::string> entryLikeIn(int at, const char* path, const std::string& name, bool* listed = nullptr) {
    const int listing = openat(at, path ? (*path ? path : ".") : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::nullopt;
    if (listed) *listed = true;
    std::optional<std::string> found = entryLike(listing, name);
    close(listing);
    return found;
}

// The folder a walk has reached, as a descriptor once the walk needs one:
// each step looks up one name in it, rather than the whole path from its
// start again.
class WalkedFolder {
public:
    // At `start` (empty: the working folder).
    explicit WalkedFolder(std::string start) : start_(std::move(start)) {}
    ~WalkedFolder() { release(); }
    WalkedFolder(const WalkedFolder&) = delete;
    WalkedFolder& operator=(const WalkedFolder&) = delete;

    bool holds(const std::string& name) {
        struct stat st {};
        return fstatat(descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // Steps into the folder `name`; false, staying put, when it is none.
    bool enter(const std::string& name) {
        const int next = openat(descriptor(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return false;
        release();
        fd_ = next;
        return true;
    }
    std::optional<std::string> entryLike(const std::string& name) {
        return opened_ ? entryLikeIn(fd_, nullptr, name) : entryLikeIn(AT_FDCWD, start_.c_str(), name);
    }

private:
    int descriptor() {
        if (!opened_) {
            fd_ = start_.empty() ? AT_FDCWD : open(start_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            opened_ = true;
        }
        return fd_;
    }
    void release() {
        if (fd_ >= 0) close(fd_);
    }
    std::string start_;
    bool opened_ = false;
    int fd_ = -1;
};

// The name to take for `part` in `folder`, stepping into it unless it is
// the last: one lookup of the name, and a listing of the folder only when
// the name is not there as given (`missing`: known not to be). `searching`
// ends where nothing below can exist.
std::string step(WalkedFolder& folder, const std::string& part, bool last, bool missing, bool& searching) {
    if (last) {
        if (!missing && folder.holds(part)) return part;
        return folder.entryLike(part).value_or(part);
    }
    if (!missing && folder.enter(part)) return part;
    const std::optional<std::string> found = missing || errno == ENOENT ? folder.entryLike(part) : std::nullopt;
    if (found && *found != part && folder.enter(*found)) return *found;
    searching = false;
    return found.value_or(part);
}

bool matchFrom(const char* pattern, const char* name) {
    for (;; ++pattern, ++name) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            if (!*pattern) return true;
            for (; *name; ++name) {
                if (matchFrom(pattern, name)) return true;
            }
            return matchFrom(pattern, name);
        }
        // As on DOS, "NAME.*" also matches NAME without an extension.
        if (!*name) return !*pattern || std::string_view(pattern) == ".*";
        if (*pattern != '?' &&
            std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name))) {
            return false;
        }
    }
}

}  // namespace

std::string resolvePath(const std::string& dosPath) {
    std::string path = dosPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    path = replaceDrive(path);
    if (path.empty()) return path;

    // Most paths exist as given: one look at the whole path, in which the
    // kernel looks up each component once.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return path;

    // Otherwise, most often, only the last name is spelled otherwise: the
    // folder holding it is listed at once. Failing that, the deepest folder
    // on the way that exists as given, and from there one step for each
    // component left.
    const Names names(path);
    if (names.count() == 0) return path;  // nothing but "/": found above unless the root is gone
    size_t given = names.count() - 1;
    std::string resolved;
    bool listed = false;
    {
        const std::string holder = names.folderOf(given);
        const std::string last = names.name(given);
        const std::optional<std::string> found = entryLikeIn(AT_FDCWD, holder.c_str(), last, &listed);
        if (listed) resolved = joined(holder, found.value_or(last));
    }
    if (!listed) {
        if (given > 0) --given;
        while (given > 0 && lstat(names.through(given - 1).c_str(), &st) != 0) --given;
        resolved = names.folderOf(given);
        WalkedFolder folder(resolved);
        bool searching = true;
        for (size_t i = given; i < names.count(); ++i) {
            const bool last = i + 1 == names.count();
            // Known missing where the scan went back past it.
            const bool missing = i == given && given + 2 < names.count();
            const std::string part = names.name(i);
            resolved = joined(resolved, searching ? step(folder, part, last, missing, searching) : part);
        }
    }
    if (path.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

bool matchesWildcard(const std::string& pattern, const std::string& name) {
    return matchFrom(pattern.c_str(), name.c_str());
}

}  // namespace platform
