/*
 * Carries out file work on the real disk with Linux calls and the standard library. Text and
 * record files are passed on to functions of the platform namespace, while locks, moves, copies
 * and folder walks are done here. The methods keep nothing between calls: a lock lives in the
 * object handed back, which holds the descriptor open until it is destroyed. Both ways of locking
 * take the lock first and then check with sameEntry that the path still names what was locked.
 * Failures often come back as an empty, false or null result, so callers have to look at it.
 */
#include "platform/real_file_system.h"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/dos.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

FileFacts::Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileFacts::Kind::regular;
    if (S_ISDIR(mode)) return FileFacts::Kind::folder;
    return FileFacts::Kind::other;
}

// From the type the folder's listing gives, without a look at the entry
// unless it is a link.
FileFacts::Kind kindOf(const fs::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_regular_file(ec)) return FileFacts::Kind::regular;
    if (entry.is_directory(ec)) return FileFacts::Kind::folder;
    // These checks follow a link, so a link whose target is gone counts as missing, though the
    // entry itself is there.
    return entry.exists(ec) ? FileFacts::Kind::other : FileFacts::Kind::missing;
}

// The cast is needed where the system clock ticks more coarsely than a nanosecond; the finer part
// is then cut off.
std::chrono::system_clock::time_point timeOf(const timespec& t) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

FileFacts factsOf(const struct stat& st) {
    FileFacts facts;
    facts.kind = kindOf(st.st_mode);
    facts.size = uint64_t(st.st_size);
    facts.modified = timeOf(st.st_mtim);
    facts.changed = timeOf(st.st_ctim);
    facts.device = uint64_t(st.st_dev);
    facts.inode = uint64_t(st.st_ino);
    return facts;
}

// Device and inode together identify a file. lstat looks at the name itself, so a link put in the
// file's place does not match, and a name that is gone gives false.
bool sameEntry(int fd, const std::string& path) {
    struct stat open {}, named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// The lock is the lock file's own descriptor, deliberately inherited by the
// programs the run starts (no close-on-exec): an rz that outlives a killed
// dsz still holds its staging folder.
class DescriptorLock : public FileLock {
public:
    // Takes over the descriptor: from here on the destructor closes it, and the caller must not.
    explicit DescriptorLock(int fd) : fd_(fd) {}
    ~DescriptorLock() override { close(fd_); }
    DescriptorLock(const DescriptorLock&) = delete;
    DescriptorLock& operator=(const DescriptorLock&) = delete;

private:
    int fd_;
};

// A write lock on the whole file. An open file description's lock (not the
// process's): it conflicts with every other open of the file, in this
// process too, it is not let go when another descriptor of the file is
// closed, and it stays with the children that inherit the descriptor. A
// kernel without such locks gets the process's.
bool lockWhole(int fd, bool wait) {
    // The zeroed start and length cover the file from its first byte to its end, however far it
    // grows. The zeroed l_pid is needed as well, since the F_OFD commands refuse any other value.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (int command : {wait ? F_OFD_SETLKW : F_OFD_SETLK, wait ? F_SETLKW : F_SETLK}) {
        for (;;) {
            if (fcntl(fd, command, &whole) == 0) return true;
            if (errno != EINTR) break;
        }
        // Only EINVAL, an unknown command, leads on to the process's lock. A lock held by another
        // gives a different error and ends the try at once.
        if (errno != EINVAL) return false;
    }
    return false;
}

}  // namespace

std::string RealFileSystem::resolve(const std::string& dosPath) { return resolvePath(dosPath); }

std::FILE* RealFileSystem::openForReading(const std::string& path) { return openTextFile(path); }

bool RealFileSystem::canOpen(const std::string& path) { return fileExists(path) != 0; }

void RealFileSystem::rewriteText(const std::string& path, const std::string& text) { replaceTextFile(path, text); }

void RealFileSystem::appendLocked(const std::string& path, const std::string& text) {
    // The namespace must be spelled out: the bare name would find this method again and call
    // itself without end. The same holds for the record methods below.
    platform::appendLocked(path, text);
}

uint64_t RealFileSystem::fileLength(const std::string& path) { return platform::fileLength(path); }

void RealFileSystem::readRecord(const std::string& path, uint32_t number, std::span<uint8_t> record) {
    platform::readRecord(path, number, record);
}

void RealFileSystem::writeRecord(const std::string& path, uint32_t number, std::span<const uint8_t> record) {
    platform::writeRecord(path, number, record);
}

void RealFileSystem::updateRecord(const std::string& path, uint32_t number, std::span<uint8_t> record,
                                  const std::function<void(std::span<uint8_t>)>& change) {
    platform::updateRecord(path, number, record, change);
}

void RealFileSystem::appendRecords(const std::string& path, size_t recordLength, std::span<const uint8_t> records) {
    platform::appendRecords(path, recordLength, records);
}

std::optional<std::string> RealFileSystem::readWhole(const std::string& path) {
    int error = 0;
    std::FILE* file = openRegularFile(path, error);
    if (!file) return std::nullopt;
    std::string all;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) all.append(buffer, n);
    std::fclose(file);
    return all;
}

FileFacts RealFileSystem::facts(const std::string& path) {
    struct stat st {};
    // stat follows links, so the facts are those of the target. A failure gives a FileFacts with
    // its default values.
    if (stat(path.c_str(), &st) != 0) return {};
    return factsOf(st);
}

std::vector<FolderEntry> RealFileSystem::list(const std::string& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    // An empty name lists the current folder. A folder that cannot be opened gives an empty list,
    // as `ec` then leaves the iterator at its end.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
        entries.push_back({entry.path().filename().string(), kindOf(entry)});
    }
    return entries;
}

bool RealFileSystem::makeFolder(const std::string& path) {
    std::error_code ec;
    // False also when the folder is already there, so true means that this call made it. Missing
    // parent folders are not made.
    return fs::create_directory(path, ec);
}

std::string RealFileSystem::makeUniqueFolder(const std::string& prefix) {
    std::string folder = prefix + "XXXXXX";
    // mkdtemp writes the chosen letters over the six X's in place, so `folder` then holds the name
    // of the folder it made.
    return mkdtemp(folder.data()) == nullptr ? std::string() : folder;
}

std::unique_ptr<FileLock> RealFileSystem::lockFile(const std::string& path, bool wait) {
    // Another may remove the lock file between the open and the lock (a sweep
    // that has done with it): the lock must be on the file the path names.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The write lock needs a descriptor open for writing. O_NOFOLLOW refuses a link as the
        // last part of the path, and O_NONBLOCK keeps the open from hanging on a named pipe, which
        // the check for a regular file would then turn down.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !lockWhole(fd, wait)) {
            close(fd);
            return nullptr;
        }
        // On a mismatch the lock just taken is on a file that the path no longer names; it is
        // dropped and the path opened anew, up to 100 times.
        if (sameEntry(fd, path)) return std::make_unique<DescriptorLock>(fd);
        close(fd);
    }
    return nullptr;
}

// Locks the folder itself with flock, which is content with a read-only descriptor.
// `heldByAnother` becomes true only when a try without waiting finds the lock taken; a folder that
// is missing or was replaced gives null with it false. Unlike lockFile, it does not try again
// after a replacement.
std::unique_ptr<FileLock> RealFileSystem::lockFolderAsBefore(const std::string& path, bool wait, bool* heldByAnother) {
    if (heldByAnother) *heldByAnother = false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    for (;;) {
        if (flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        // errno is read before close, which could overwrite it.
        if (heldByAnother) *heldByAnother = errno == EWOULDBLOCK;
        close(fd);
        return nullptr;
    }
    // Another may have removed or replaced it between the open and the lock.
    if (!sameEntry(fd, path)) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<DescriptorLock>(fd);
}

bool RealFileSystem::remove(const std::string& path) {
    std::error_code ec;
    // fs::remove gives false without an error when nothing was there, and that counts as success:
    // true means there is nothing left to remove.
    return fs::remove(path, ec) || !ec;
}

void RealFileSystem::removeTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string RealFileSystem::workingFolder() {
    std::error_code ec;
    return fs::current_path(ec).string();
}

std::string RealFileSystem::absolute(const std::string& path) {
    std::error_code ec;
    return fs::absolute(path, ec).string();
}

// Making an entry in a folder takes both the right to write and the right to search it.
bool RealFileSystem::mayWriteInto(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

bool RealFileSystem::mayRun(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool RealFileSystem::append(const std::string& path, const std::string& text) {
    std::ofstream log(path, std::ios::app | std::ios::binary);
    log << text;
    return bool(log);
}

std::vector<std::pair<std::string, FileFacts>> RealFileSystem::filesBelow(const std::string& folder) {
    std::vector<std::pair<std::string, FileFacts>> files;
    std::error_code ec;
    // An error ends the walk, and the files found until then are returned. Links to folders are
    // not entered, and lstat keeps links to files out of the result.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat info {};
        if (lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            files.emplace_back(it->path().string(), factsOf(info));
        }
    }
    return files;
}

DriverFileSystem::Move RealFileSystem::moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Move::moved;
    if (errno == EEXIST) return Move::nameTaken;
    // These two errors say that the file system or the kernel lacks the flag. Others, such as a
    // move to another file system, would defeat the hard link too.
    if (errno != EINVAL && errno != ENOSYS) return Move::failed;
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just as well.
    if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0 ? Move::moved : Move::failed;
    return errno == EEXIST ? Move::nameTaken : Move::failed;
}

bool RealFileSystem::hardLink(const std::string& from, const std::string& to) {
    // When `from` is a symbolic link, the flag makes the new name a link to its target's file and
    // not to the symbolic link.
    return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool RealFileSystem::copyKeepingLooks(const std::string& original, const std::string& copy) {
    const int from = open(original.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    struct stat info {};
    // O_EXCL refuses an existing file, so the unlink at the end can remove only a copy begun here.
    // Mode 0600 keeps other users out until the content is complete and the original's mode is
    // set.
    const int to = fstat(from, &info) == 0 ? open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    bool copied = to >= 0;
    char buffer[65536];
    while (copied) {
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        // A write may take less than it was given: after 4096 of 65536 bytes, the next one starts
        // at buffer + 4096.
        for (ssize_t done = 0; copied && done < n;) {
            const ssize_t w = write(to, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            copied = w > 0;
            done += w;
        }
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    // The times are set after the last write, which would otherwise move the modification time to
    // now. The mask keeps the nine permission bits and drops set-user, set-group and sticky.
    copied = copied && fchmod(to, info.st_mode & 0777) == 0 && futimens(to, times) == 0;
    // Some file systems report a failed write only at the close, so its result counts as well.
    if (to >= 0 && close(to) != 0) copied = false;
    close(from);
    if (!copied && to >= 0) unlink(copy.c_str());
    return copied;
}

void RealFileSystem::flush(const std::string& path) {
    // fsync works through a read-only descriptor, so a folder can be flushed in the same way as a
    // file.
    if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::string RealFileSystem::canonical(const std::string& path) {
    std::error_code ec;
    return fs::canonical(path, ec).string();
}

std::optional<uint64_t> RealFileSystem::freeSpace(const std::string& path) {
    struct statvfs space {};
    if (statvfs(path.c_str(), &space) != 0) return std::nullopt;
    // Counts the blocks open to ordinary users, without those reserved for root: 1000 blocks of
    // 4096 bytes give 4096000.
    return uint64_t(space.f_bavail) * uint64_t(space.f_frsize);
}

// Hands over pieces of up to 65536 bytes. Each view is good only during its call, since the next
// read fills the same buffer. False can come after some pieces were already taken, when a later
// read fails, so the caller must not treat them as the whole file before true is returned.
bool RealFileSystem::readInPieces(const std::string& path, const std::function<void(std::string_view)>& take) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buffer[65536];
    bool whole = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        take(std::string_view(buffer, size_t(n)));
    }
    close(fd);
    return whole;
}

}  // namespace platform
