#pragma once
// Text files as the door reads and writes them: lines ended by CR LF (a bare
// LF is accepted on reading), read with shared access; rewrites that never
// leave a half-written file; appends under a record lock so that several
// nodes can log to one file at once.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

// A text file open for reading. Paths are resolved with resolvePath.
class TextReader {
public:
    // A missing or unreadable file is a Failure 53.
    TextReader(FileSystem& files, const std::string& path);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    bool atEnd();
    // One whole line without its line end; false at the end of the file.
    bool readLine(std::string& line);
    // One item as a BASIC INPUT # reads it: leading blanks skipped, ended by a
    // comma or a line end, a double-quoted item may hold commas, trailing
    // blanks of an unquoted item dropped. False at the end of the file.
    bool readItem(std::string& item);
    // True when the item read last ended at a comma, so that another item
    // follows on its line.
    bool lineGoesOn() const { return lineGoesOn_; }

private:
    std::FILE* file_;
    bool lineGoesOn_ = false;
};

// Reads up to `maxLines` lines; fewer when the file ends first.
std::vector<std::string> readLines(FileSystem& files, const std::string& path, size_t maxLines);

// Writes `lines`, each followed by CR LF, in place of the file `path` (see
// replaceTextFile).
void rewriteTextFile(FileSystem& files, const std::string& path, const std::vector<std::string>& lines);

// The real files under those operations (RealFileSystem's).

// The regular file at the Linux path `path` open for reading; nullptr when
// it cannot be. The open never waits: a FIFO, a device or a socket is
// refused at once, as a missing file is. `error` gets the system's reason
// (0 for a file that is no regular file).
std::FILE* openRegularFile(const std::string& path, int& error);

// The regular file `path` open for reading; a Failure 53 when it is missing,
// unreadable or no regular file.
std::FILE* openTextFile(const std::string& path);

// Writes `text` into a new file beside `path` and renames it over `path`: a
// failed write leaves the old file whole. A failure is a Failure (61 for a
// full disk, 75 otherwise).
void replaceTextFile(const std::string& path, const std::string& text);

// Appends `text` to `path` (created when missing) under a POSIX record lock,
// whole or not at all. Only a regular file is written, and the open never
// waits: anything else is a Failure 75 ("not a regular file").
void appendLocked(const std::string& path, const std::string& text);

}  // namespace platform
