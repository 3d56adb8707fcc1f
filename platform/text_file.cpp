#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/failure.h"
#include "platform/paths.h"

namespace platform {
namespace {

// As long as a BASIC string may be; the rest of a longer line is dropped so
// that a garbled file cannot take all memory.
constexpr size_t maxTextLength = 32767;

void keep(std::string& text, int c) {
    if (text.size() < maxTextLength) text += char(c);
}

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool endsItem(int c) { return c == EOF || c == ',' || c == '\n' || c == '\r'; }

[[noreturn]] void failWrite(int error, const std::string& path) { throw writeFailure(error, path); }

Failure notRegular(const std::string& path) { return Failure{error::pathFileAccessError, path, "not a regular file"}; }

void writeAll(int fd, const std::string& text, const std::string& path) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failWrite(n < 0 ? errno : ENOSPC, path);
        done += size_t(n);
    }
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file gets the mode an ordinary creation would give it; a rewritten
// one keeps its own.
mode_t modeFor(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A log opened to append: never waiting in the open (a FIFO without a
// reader, a terminal's carrier) and only a regular file, since a FIFO, a
// device or a socket could hold the writer or take the text away. The
// checks come before the open and on the file opened, so that a path
// swapped in between is caught too.
int openLogForAppending(const std::string& path) {
    struct stat named {};
    if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) throw notRegular(path);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) failWrite(errno, path);
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        throw notRegular(path);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

class LockedAppend {
public:
    explicit LockedAppend(const std::string& path) : path_(path), fd_(openLogForAppending(path)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;  // the whole file, whatever its length becomes
        while (fcntl(fd_, F_SETLKW, &lock) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                close(fd_);
                failWrite(error, path);
            }
        }
    }
    ~LockedAppend() { close(fd_); }  // closing releases the lock
    LockedAppend(const LockedAppend&) = delete;
    LockedAppend& operator=(const LockedAppend&) = delete;

    // The text goes in whole or not at all: a write cut off part-way (a
    // full disk, the file size limit) is cut back to where it began, so no
    // torn line is left for the next writer to run on from. The lock holds
    // off the other writers meanwhile.
    void append(const std::string& text) {
        struct stat before {};
        if (fstat(fd_, &before) != 0) failWrite(errno, path_);
        try {
            writeAll(fd_, text, path_);
        } catch (const Failure&) {
            (void)!ftruncate(fd_, before.st_size);
            throw;
        }
    }

private:
    std::string path_;
    int fd_;
};
}  // namespace

std::FILE* openRegularFile(const std::string& path, int& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    error = errno;
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    error = errno;
    if (file == nullptr) close(fd);
    return file;
}

namespace {

// A link is written back to the file it names, so that the link stays and
// the BBS's own file is the one updated.
std::string finalTarget(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    const std::string target = real;
    free(real);
    return target;
}

}  // namespace

std::FILE* openTextFile(const std::string& path) {
    const std::string resolved = resolvePath(path);
    int error = 0;
    std::FILE* file = openRegularFile(resolved, error);
    if (!file) {
        throw Failure{error::fileNotFound, resolved, error != 0 ? systemReason(error) : "not a regular file"};
    }
    return file;
}

TextReader::TextReader(FileSystem& files, const std::string& path) : file_(files.openForReading(path)) {}

TextReader::~TextReader() { std::fclose(file_); }

bool TextReader::atEnd() {
    const int c = std::getc(file_);
    if (c == EOF) return true;
    std::ungetc(c, file_);
    return false;
}

bool TextReader::readLine(std::string& line) {
    line.clear();
    int c = std::getc(file_);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(file_)) {
        if (c == '\r') {
            const int next = std::getc(file_);
            if (next != '\n' && next != EOF) std::ungetc(next, file_);
            break;
        }
        keep(line, c);
    }
    return true;
}

bool TextReader::readItem(std::string& item) {
    item.clear();
    int c = std::getc(file_);
    while (isBlank(c)) c = std::getc(file_);
    if (c == EOF) return false;
    if (c == '"') {
        for (c = std::getc(file_); c != '"' && c != EOF && c != '\n' && c != '\r'; c = std::getc(file_)) keep(item, c);
        // Whatever follows the closing quote up to the item's end is not part
        // of it.
        if (c == '"') c = std::getc(file_);
        while (!endsItem(c)) c = std::getc(file_);
    } else {
        for (; !endsItem(c); c = std::getc(file_)) keep(item, c);
        while (!item.empty() && isBlank(item.back())) item.pop_back();
    }
    lineGoesOn_ = c == ',';
    if (c == '\r') {
        const int next = std::getc(file_);
        if (next != '\n' && next != EOF) std::ungetc(next, file_);
    }
    return true;
}

std::vector<std::string> readLines(FileSystem& files, const std::string& path, size_t maxLines) {
    TextReader reader(files, path);
    std::vector<std::string> lines;
    for (std::string line; lines.size() < maxLines && reader.readLine(line);) lines.push_back(line);
    return lines;
}

void rewriteTextFile(FileSystem& files, const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    files.rewriteText(path, text);
}

void replaceTextFile(const std::string& path, const std::string& text) {
    const std::string target = finalTarget(resolvePath(path));

    std::string scratch = target + ".XXXXXX";
    const int fd = mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0) failWrite(errno, target);
    try {
        writeAll(fd, text, target);
        if (fchmod(fd, modeFor(target)) != 0 || fsync(fd) != 0) failWrite(errno, target);
    } catch (const Failure&) {
        close(fd);
        unlink(scratch.c_str());
        throw;
    }
    const int closed = close(fd);
    if (closed != 0 || rename(scratch.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(scratch.c_str());
        failWrite(error, target);
    }
    // The rename itself survives a crash only once the directory is on disk.
    if (const int dir = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

void appendLocked(const std::string& path, const std::string& text) {
    const std::string resolved = resolvePath(path);
    LockedAppend(resolved).append(text);
}

}  // namespace platform
