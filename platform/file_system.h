#pragma once
// The files and folders the door reaches, in one interface, so that every
// part of the door can be tried on an in-memory file system
// (platform/fake/fake_file_system.h) that can also plant a failure. What
// only the protocol driver does with them is platform/driver_file_system.h.
//
// DOS paths (with "\" and a drive letter) become Linux paths through
// resolve(); the text and record operations resolve their path themselves,
// the others take Linux paths as resolve() gives them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a look at a path tells (links followed).
struct FileFacts {
    enum class Kind { missing, regular, folder, other };
    Kind kind = Kind::missing;
    uint64_t size = 0;
    std::chrono::system_clock::time_point modified{};
    std::chrono::system_clock::time_point changed{};  // of the file's status: any write, a chmod, a rename
    // Two paths with the same identity are the same file.
    uint64_t device = 0;
    uint64_t inode = 0;

    bool exists() const { return kind != Kind::missing; }
    bool isRegular() const { return kind == Kind::regular; }
    bool isFolder() const { return kind == Kind::folder; }
};

// True when both paths exist and are the same file.
inline bool sameFile(const FileFacts& a, const FileFacts& b) {
    return a.exists() && b.exists() && a.device == b.device && a.inode == b.inode;
}

struct FolderEntry {
    std::string name;
    FileFacts::Kind kind;  // as the folder lists it, links followed
};

// An exclusive lock on a dedicated lock file, held for as long as this
// lives. It goes with the programs the door starts, so that one that
// outlives its parent still holds it.
class FileLock {
public:
    virtual ~FileLock() = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The Linux path for `dosPath`, resolved case-insensitively.
    virtual std::string resolve(const std::string& dosPath) = 0;

    // Text and record files, as platform/text_file.h and
    // platform/record_file.h describe them, with their failure codes.
    // A regular file open for reading; Failure 53 when it cannot be read.
    virtual std::FILE* openForReading(const std::string& path) = 0;
    // True when `path` is a regular file that can be opened for reading.
    virtual bool canOpen(const std::string& path) = 0;
    virtual void rewriteText(const std::string& path, const std::string& text) = 0;
    virtual void appendLocked(const std::string& path, const std::string& text) = 0;
    virtual uint64_t fileLength(const std::string& path) = 0;
    virtual void readRecord(const std::string& path, uint32_t number, std::span<uint8_t> record) = 0;
    virtual void writeRecord(const std::string& path, uint32_t number, std::span<const uint8_t> record) = 0;
    virtual void updateRecord(const std::string& path, uint32_t number, std::span<uint8_t> record,
                              const std::function<void(std::span<uint8_t>)>& change) = 0;
    virtual void appendRecords(const std::string& path, size_t recordLength, std::span<const uint8_t> records) = 0;

    // The whole of a regular file as it is; nothing when it is none or
    // cannot be opened (the open never waits).
    virtual std::optional<std::string> readWhole(const std::string& path) = 0;

    // Folders and the facts of files; none of these fails, they tell.
    virtual FileFacts facts(const std::string& path) = 0;
    // The entries of `folder` ("" for the working folder), without "." and
    // ".."; empty when it cannot be listed.
    virtual std::vector<FolderEntry> list(const std::string& folder) = 0;
    // Creates the folder; false when it cannot (also when it exists).
    virtual bool makeFolder(const std::string& path) = 0;
    // Makes a new folder `prefix` followed by six characters no other has;
    // its path, or empty when none can be made.
    virtual std::string makeUniqueFolder(const std::string& prefix) = 0;
    // The lock file `path` (made when missing), locked; nothing when it is
    // no regular file of its own (a link or a folder is none), when it
    // cannot be locked, or when `wait` is false and another holds the lock.
    // A record lock on a file opened for writing, the one kind of lock that
    // NFS (with lockd or version 4) and SMB also hold between machines; no
    // other bytes are ever read or written in a lock file.
    virtual std::unique_ptr<FileLock> lockFile(const std::string& path, bool wait) = 0;
    // The folder itself locked (flock) as earlier versions of these programs
    // hold their private folders, so that their runs and these never take
    // each other's; nothing when it cannot be, and `heldByAnother` (when
    // given) says whether that is because another holds it, or because the
    // file system cannot lock a folder (NFS refuses with EBADF).
    virtual std::unique_ptr<FileLock> lockFolderAsBefore(const std::string& path, bool wait, bool* heldByAnother) = 0;
    // Removes a file or an empty folder; false when it is there and stays.
    virtual bool remove(const std::string& path) = 0;
    // Removes a folder and everything in it, as far as it can.
    virtual void removeTree(const std::string& path) = 0;

    // The working folder, and `path` taken from it.
    virtual std::string workingFolder() = 0;
    virtual std::string absolute(const std::string& path) = 0;
    // Whether this user may create files in `folder`, and run `path`.
    virtual bool mayWriteInto(const std::string& folder) = 0;
    virtual bool mayRun(const std::string& path) = 0;

    // `path` with every link, "." and ".." resolved; empty when it is missing.
    virtual std::string canonical(const std::string& path) = 0;
    // The bytes this user may still write on the file system of `path`;
    // nothing when that cannot be told.
    virtual std::optional<uint64_t> freeSpace(const std::string& path) = 0;
    // The file's bytes, handed to `take` a piece at a time from the first;
    // false when it cannot be read to its end.
    virtual bool readInPieces(const std::string& path, const std::function<void(std::string_view)>& take) = 0;
};

}  // namespace platform
