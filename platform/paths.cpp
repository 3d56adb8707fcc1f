#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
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

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` spelled like `name` in another letter case; the
// first in byte order when several are, so the choice never depends on the
// order the directory lists them in.
std::optional<std::string> otherCase(const std::string& directory, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()), closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir.get())) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (!best || entry->d_name < *best)) best = entry->d_name;
    }
    return best;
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

    std::string resolved = path[0] == '/' ? "/" : "";
    bool searching = true;
    for (const std::string& part : components(path)) {
        const std::string prefix = resolved.empty() || resolved.back() == '/' ? resolved : resolved + "/";
        std::string chosen = part;
        if (searching && part != "." && part != ".." && !exists(prefix + part)) {
            if (auto found = otherCase(prefix, part)) {
                chosen = *found;
            } else {
                searching = false;  // nothing below a missing name can exist
            }
        }
        resolved = prefix + chosen;
    }
    if (path.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

bool matchesWildcard(const std::string& pattern, const std::string& name) {
    return matchFrom(pattern.c_str(), name.c_str());
}

}  // namespace platform
