#pragma once
// A scratch folder on a tmpfs, /dev/shm, removed afterwards: another file
// system than the tests' own folders, for what must hold across devices.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace e2e {

class FolderElsewhere {
public:
    explicit FolderElsewhere(const std::string& purpose) {
        std::string folder = "/dev/shm/tolvex-" + purpose + "-XXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && mkdtemp(folder.data()) != nullptr) path_ = folder;
    }
    ~FolderElsewhere() {
        std::error_code ec;
        if (made()) std::filesystem::remove_all(path_, ec);
    }
    FolderElsewhere(const FolderElsewhere&) = delete;
    FolderElsewhere& operator=(const FolderElsewhere&) = delete;

    bool made() const { return !path_.empty(); }
    bool isAnotherFileSystemThan(const std::filesystem::path& here) const {
        struct stat near {}, far {};
        return stat(here.c_str(), &near) == 0 && stat(path_.c_str(), &far) == 0 && near.st_dev != far.st_dev;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace e2e
