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
#include <memory>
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

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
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
    // The entry spelled like `name`: the name itself when listed (a symbolic
    // link whose target is missing, say), else the first in byte order of
    // those in another letter case, so the choice never depends on the
    // order the folder lists them in.
    // `listed` tells whether the folder could be listed at all.
    std::optional<std::string> entryLike(const std::string& name, bool* listed = nullptr) {
        const int listing = opened_ ? openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                    : open(start_.empty() ? "." : start_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listing < 0) return std::nullopt;
        if (listed) *listed = true;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing), closedir);
        if (!dir) {
            close(listing);
            return std::nullopt;
        }
        std::optional<std::string> best;
        while (const dirent* entry = readdir(dir.get())) {
            if (name == entry->d_name) return name;
            if (strcasecmp(entry->d_name, name.c_str()) == 0 && (!best || entry->d_name < *best)) best = entry->d_name;
        }
        return best;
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
    const std::vector<std::string> parts = components(path);
    std::vector<std::string> prefixes(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string before = i == 0 ? (path[0] == '/' ? "/" : "") : prefixes[i - 1];
        prefixes[i] = (before.empty() || before.back() == '/' ? before : before + "/") + parts[i];
    }
    auto folderOf = [&](size_t part) { return part > 0 ? prefixes[part - 1] : path[0] == '/' ? "/" : ""; };
    auto joined = [](const std::string& folder, const std::string& name) {
        return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
    };
    size_t given = parts.size() - 1;
    std::string resolved;
    bool listed = false;
    {
        const std::string holder = folderOf(given);
        WalkedFolder folder(holder);
        const std::optional<std::string> found = folder.entryLike(parts[given], &listed);
        if (listed) resolved = joined(holder, found.value_or(parts[given]));
    }
    if (!listed) {
        if (given > 0) --given;
        while (given > 0 && lstat(prefixes[given - 1].c_str(), &st) != 0) --given;
        resolved = folderOf(given);
        WalkedFolder folder(resolved);
        bool searching = true;
        for (size_t i = given; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            // Known missing where the scan went back past it.
            const bool missing = i == given && given + 2 < parts.size();
            resolved = joined(resolved, searching ? step(folder, parts[i], last, missing, searching) : parts[i]);
        }
    }
    if (path.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

bool matchesWildcard(const std::string& pattern, const std::string& name) {
    return matchFrom(pattern.c_str(), name.c_str());
}

}  // namespace platform
