#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/failure.h"
#include "platform/paths.h"

namespace platform {
namespace {

// One open file; closing it releases every lock it holds.
class RecordFile {
public:
    // Opened without waiting, so that a FIFO cannot hold the door; only a
    // regular file is a record file.
    RecordFile(const std::string& path, int flags)
        : path_(resolvePath(path)), fd_(open(path_.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)) {
        if (fd_ < 0) throw recordOpenFailure(errno, (flags & O_ACCMODE) != O_RDONLY, path_);
        struct stat st {};
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd_);
            throw failureOn(error::fileNotFound, path_, 0);
        }
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    ~RecordFile() { close(fd_); }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Waits for the lock of `length` bytes from `offset` (0: to any end).
    void lock(short type, off_t offset, off_t length) {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = offset;
        range.l_len = length;
        while (fcntl(fd_, F_SETLKW, &range) != 0) {
            if (errno != EINTR) failWrite(errno);
        }
    }

    uint64_t length() {
        struct stat st {};
        if (fstat(fd_, &st) != 0) failWrite(errno);
        return uint64_t(st.st_size);
    }

    void readAt(off_t offset, std::span<uint8_t> bytes) {
        if (uint64_t(offset) >= length()) throw failureOn(error::badRecordNumber, path_, 0);
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, offset + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw failureOn(error::pathFileAccessError, path_, errno);
            if (n == 0) throw failureOn(error::inputPastEnd, path_, 0);
            done += size_t(n);
        }
    }

    // Writes `bytes` at `offset` whole or not at all: a write cut off
    // part-way (a full disk, a size limit) puts back the bytes it had
    // replaced and cuts off what it had added, so no record is left half new.
    void replaceAt(off_t offset, std::span<const uint8_t> bytes) {
        const uint64_t before = length();
        const uint64_t overlap = before > uint64_t(offset) ? std::min<uint64_t>(before - offset, bytes.size()) : 0;
        std::vector<uint8_t> old(overlap);
        if (!old.empty()) readAt(offset, old);
        try {
            writeAt(offset, bytes);
        } catch (const Failure&) {
            // Best effort: the write's own failure is the one to report.
            try {
                writeAt(offset, old);
            } catch (const Failure&) {
            }
            if (length() > before) (void)!ftruncate(fd_, off_t(before));
            throw;
        }
    }

private:
    [[noreturn]] void failWrite(int error) const { throw writeFailure(error, path_); }

    void writeAt(off_t offset, std::span<const uint8_t> bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) failWrite(n < 0 ? errno : ENOSPC);
            done += size_t(n);
        }
    }

    std::string path_;
    int fd_;
};

off_t recordOffset(uint32_t number, size_t length) {
    if (number == 0) throw Failure{error::badRecordNumber};
    return off_t(number - 1) * off_t(length);
}

}  // namespace

Failure recordOpenFailure(int error, bool forWriting, const std::string& path) {
    if (error == ENOENT) return failureOn(forWriting ? error::pathNotFound : error::fileNotFound, path, error);
    if (error == EACCES || error == EPERM || error == EROFS) return failureOn(error::permissionDenied, path, error);
    return failureOn(error::pathFileAccessError, path, error);
}

uint64_t fileLength(const std::string& path) { return RecordFile(path, O_RDONLY).length(); }

void readRecord(const std::string& path, uint32_t number, std::span<uint8_t> record) {
    const off_t offset = recordOffset(number, record.size());
    RecordFile file(path, O_RDONLY);
    file.lock(F_RDLCK, offset, off_t(record.size()));
    file.readAt(offset, record);
}

void writeRecord(const std::string& path, uint32_t number, std::span<const uint8_t> record) {
    const off_t offset = recordOffset(number, record.size());
    RecordFile file(path, O_RDWR | O_CREAT);
    file.lock(F_WRLCK, offset, off_t(record.size()));
    file.replaceAt(offset, record);
}

void updateRecord(const std::string& path, uint32_t number, std::span<uint8_t> record,
                  const std::function<void(std::span<uint8_t>)>& change) {
    const off_t offset = recordOffset(number, record.size());
    RecordFile file(path, O_RDWR);
    file.lock(F_WRLCK, offset, off_t(record.size()));
    file.readAt(offset, record);
    change(record);
    file.replaceAt(offset, record);
}

void appendRecords(const std::string& path, size_t recordLength, std::span<const uint8_t> records) {
    RecordFile file(path, O_RDWR | O_CREAT);
    // The place depends on the length, so the whole file is held while it
    // is measured and written.
    file.lock(F_WRLCK, 0, 0);
    const uint64_t wholeRecords = file.length() / recordLength;
    file.replaceAt(off_t(wholeRecords * recordLength), records);
}

}  // namespace platform
