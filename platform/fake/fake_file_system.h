/*
 * Keeps a whole disk in memory behind the DriverFileSystem interface and refuses an operation
 * wherever a test planted an errno value for it. A path first goes through key(), which gives the
 * form under which the maps and the planted faults are stored; resolve() adds the search without
 * regard to case and returns the stored spelling. Opening, rewriting and the record calls work on
 * that spelling, while the queries, locks, moves and copies use key() alone and so need the exact
 * case. The record calls share recordFile() for opening and readAt() and writeAt() for the bytes.
 */
#pragma once
// Files and folders in memory, for tests: the files in a map by path, the
// folders in a set (a file's folders exist with it), and failures planted
// on a path for one kind of operation, which then fails with that errno
// value as the system would. Paths are taken as given with "\" made "/";
// a path that is not there as given is looked up without regard to letter
// case, as resolvePath does. There is no working folder but the root of
// the relative paths.
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_code.h"
#include "platform/failure.h"
#include "platform/driver_file_system.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace platform {

// Refusals come in two styles: opening for reading, rewriting, appendLocked and the record calls
// throw a Failure, while calls such as append, makeFolder and lockFile tell the caller by their
// return value. A new member has to keep the style its callers expect.
class FakeFileSystem : public DriverFileSystem {
public:
    struct File {
        std::string bytes;
        // No write here moves this on: it stays at the epoch until a test sets it, and moves and
        // copies carry it along.
        std::chrono::system_clock::time_point modified{};
    };
    // rename is looked up on the target in rewriteText but on the source in moveWithoutReplacing.
    // The record calls look up read when they open the file, and write only when bytes are to be
    // stored.
    enum class Operation { read, write, rename, remove, lock };

    // A test that fills this directly must use names in the form key() gives, with "/" and no
    // leading "./", or the lookups miss them.
    std::map<std::string, File> files;
    // Needed only for folders that hold no file; isFolder() infers the others from the paths below
    // them.
    std::set<std::string> folders;
    // lockFile adds a name and the lock's destructor takes it out. A test can insert a name itself
    // to play a lock that another process holds.
    std::set<std::string> locked;           // lock files under a lock
    // What freeSpace says of every path; nothing: it cannot be told.
    std::optional<uint64_t> freeBytes = uint64_t(1) << 40;
    // Filled by remove and removeTree alone: a tree counts as one entry, and a move leaves no
    // trace here.
    std::vector<std::string> removed;        // every path removed, in order
    std::string working = "/node";           // what workingFolder() says
    // Drive letters as DRIVE_<letter> maps them: 'C' -> a folder, "" for the
    // root of the relative paths. An unmapped drive stays part of the name.
    std::map<char, std::string> drives;

    // The next and every later `operation` on `path` fails with `refusal`
    // (ENOSPC for a full disk, EIO for a read error, EACCES...).
    void plant(Operation operation, const std::string& path, int refusal) { faults_[{operation, key(path)}] = refusal; }

    // Test helpers: a file's bytes, lines ended by CR LF, presence.
    void write(const std::string& path, const std::string& bytes) { files[key(path)].bytes = bytes; }
    std::string writeLines(const std::string& path, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write(path, text);
        return path;
    }
    std::string read(const std::string& path) const {
        const auto it = files.find(key(path));
        return it == files.end() ? std::string() : it->second.bytes;
    }
    // Where a file of that name is: the name itself, relative paths being
    // the working folder's.
    std::string path(const std::string& name) const { return name; }
    // The empty name, the root of the relative paths, counts as a folder and so exists from the
    // start.
    bool exists(const std::string& path) const { return files.count(key(path)) != 0 || isFolder(key(path)); }

    // A path that names a folder by a trailing "/" keeps it.
    std::string resolve(const std::string& dosPath) override {
        // Noted before key() strips the trailing slash, so that it can be put back on the spelling
        // found.
        const bool folder = !dosPath.empty() && (dosPath.back() == '/' || dosPath.back() == '\\');
        std::string found = spelled(key(dosPath));
        if (folder && !found.empty() && found.back() != '/') found += '/';
        return found;
    }

    std::FILE* openForReading(const std::string& path) override {
        const std::string resolved = resolve(path);
        int refusal = fault(Operation::read, resolved);
        // Either way the caller gets fileNotFound; only the reason text tells a folder from a
        // missing name.
        if (refusal == 0 && !files.count(resolved)) refusal = isFolder(resolved) ? EISDIR : ENOENT;
        if (refusal != 0) throw Failure{error::fileNotFound, resolved, systemReason(refusal)};
        // The stream gets its own copy of the bytes, so a later rewrite or removal does not show
        // in a file already open. The caller closes it with fclose, which frees the copy.
        return openBytes(files[resolved].bytes);
    }
    bool canOpen(const std::string& path) override {
        const std::string name = key(path);
        return files.count(name) != 0 && fault(Operation::read, name) == 0;
    }
    void rewriteText(const std::string& path, const std::string& text) override {
        const std::string target = resolve(path);
        // Both steps are checked before the bytes are replaced, so a refusal at either leaves the
        // old text whole.
        for (Operation step : {Operation::write, Operation::rename}) {
            if (const int refusal = fault(step, target)) throw writeFailure(refusal, target);
        }
        files[target].bytes = text;
    }
    void appendLocked(const std::string& path, const std::string& text) override {
        const std::string target = resolve(path);
        if (const int refusal = fault(Operation::write, target)) throw writeFailure(refusal, target);
        files[target].bytes += text;
    }

    uint64_t fileLength(const std::string& path) override { return recordFile(path, false, false).bytes.size(); }
    void readRecord(const std::string& path, uint32_t number, std::span<uint8_t> record) override {
        // Worked out before the file is opened, so record number 0 is refused with badRecordNumber
        // even when the file is missing.
        const size_t offset = recordOffset(number, record.size());
        readAt(path, recordFile(path, false, false), offset, record);
    }
    void writeRecord(const std::string& path, uint32_t number, std::span<const uint8_t> record) override {
        const size_t offset = recordOffset(number, record.size());
        // Creates a missing file. When a write refusal is planted, the opening has already
        // succeeded, so an empty file stays behind.
        writeAt(path, recordFile(path, true, true), offset, record);
    }
    void updateRecord(const std::string& path, uint32_t number, std::span<uint8_t> record,
                      const std::function<void(std::span<uint8_t>)>& change) override {
        // The file must exist and hold the whole record. The change is made in the caller's
        // buffer, which holds the new bytes afterwards; if change throws, nothing is written back.
        const size_t offset = recordOffset(number, record.size());
        File& file = recordFile(path, true, false);
        readAt(path, file, offset, record);
        change(record);
        writeAt(path, file, offset, record);
    }
    void appendRecords(const std::string& path, size_t recordLength, std::span<const uint8_t> records) override {
        File& file = recordFile(path, true, true);
        // Rounds down to a whole record, so a torn record at the end is overwritten: with 250
        // bytes and a length of 100, writing starts at 200, not 250. recordLength must not be 0.
        writeAt(path, file, file.bytes.size() / recordLength * recordLength, records);
    }

    std::optional<std::string> readWhole(const std::string& path) override {
        if (fault(Operation::read, key(path)) != 0) return std::nullopt;
        // A folder reads as empty text, not as nothing, so callers that care must ask isFolder()
        // as readInPieces does.
        if (isFolder(key(path))) return std::string();
        const auto it = files.find(key(path));
        if (it == files.end()) return std::nullopt;
        return it->second.bytes;
    }

    FileFacts facts(const std::string& path) override {
        const std::string name = key(path);
        FileFacts facts;
        if (const auto it = files.find(name); it != files.end()) {
            facts.kind = FileFacts::Kind::regular;
            facts.size = it->second.bytes.size();
            facts.modified = it->second.modified;
        } else if (isFolder(name)) {
            facts.kind = FileFacts::Kind::folder;
        } else {
            // Nothing is there: the facts go back with their default values, and no inode number
            // is used up.
            return facts;
        }
        facts.device = 1;
        // emplace leaves an existing entry alone, so a path keeps its first number, counted from
        // 1, even after removal and re-creation. The number belongs to the path, so a moved file
        // gets another one.
        facts.inode = inodes_.emplace(name, inodes_.size() + 1).first->second;
        return facts;
    }
    std::vector<FolderEntry> list(const std::string& folder) override {
        const std::string base = key(folder);
        std::vector<FolderEntry> entries;
        if (!isFolder(base)) return entries;
        std::set<std::string> seen;
        // Reduces a path to the entry directly inside the folder: listing "a" with the file
        // "a/b/c.txt" leaves "b/c.txt", and the slash in it makes the entry the folder "b". The
        // set keeps "b" from appearing again for its other files or for its own entry in folders.
        auto take = [&](const std::string& path, FileFacts::Kind kind) {
            const std::string prefix = base.empty() ? "" : base + "/";
            if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return;
            if (base.empty() && path[0] == '/') return;  // the working folder holds the relative paths
            const std::string rest = path.substr(prefix.size());
            const size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            if (seen.insert(name).second) {
                entries.push_back({name, slash == std::string::npos ? kind : FileFacts::Kind::folder});
            }
        };
        for (const auto& [path, file] : files) take(path, FileFacts::Kind::regular);
        for (const std::string& path : folders) take(path, FileFacts::Kind::folder);
        return entries;
    }
    bool makeFolder(const std::string& path) override {
        const std::string name = key(path);
        // An existing file or folder of that name is a refusal too. The parent need not exist.
        if (exists(name) || fault(Operation::write, name) != 0) return false;
        folders.insert(name);
        return true;
    }
    std::string makeUniqueFolder(const std::string& prefix) override {
        const std::string base = key(prefix);
        if (fault(Operation::write, base) != 0) return "";
        // Counts up to the first free name, so the results are predictable: "/tmp/x" gives
        // "/tmp/x000000", then "/tmp/x000001" while the first exists.
        for (int n = 0;; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%06d", n);
            if (!exists(base + suffix)) {
                folders.insert(base + suffix);
                return base + suffix;
            }
        }
    }
    // A folder cannot be locked, as on NFS, whose record locks need a file
    // open for writing (flock on a folder fails there with EBADF). A lock
    // another holds is refused at once, also to a waiting caller: this file
    // system has no other process to wait for.
    std::unique_ptr<FileLock> lockFolderAsBefore(const std::string&, bool, bool* heldByAnother) override {
        if (heldByAnother) *heldByAnother = false;  // EBADF, as on NFS
        return nullptr;
    }
    std::unique_ptr<FileLock> lockFile(const std::string& path, bool) override {
        const std::string name = key(path);
        if (isFolder(name) || fault(Operation::lock, name) != 0 || locked.count(name) != 0) return nullptr;
        // Creating the lock file needs a write, so a planted write refusal matters only while the
        // file is missing.
        if (!files.count(name) && fault(Operation::write, name) != 0) return nullptr;
        // Leaves the bytes of an existing file alone. The file stays when the lock is released.
        files.try_emplace(name);
        locked.insert(name);
        return std::make_unique<Lock>(locked, name);
    }
    bool remove(const std::string& path) override {
        const std::string name = key(path);
        // A missing path is a success, but is not recorded in removed.
        if (!exists(name)) return true;
        // A folder must be empty, and list() also sees the folders that exist only through their
        // files.
        if (fault(Operation::remove, name) != 0 || (isFolder(name) && !list(name).empty())) return false;
        files.erase(name);
        folders.erase(name);
        removed.push_back(name);
        return true;
    }
    void removeTree(const std::string& path) override {
        const std::string name = key(path);
        // Planted remove refusals are not consulted here, and the path is recorded even when
        // nothing was there.
        std::erase_if(files, [&](const auto& file) { return within(file.first, name); });
        std::erase_if(folders, [&](const std::string& folder) { return within(folder, name); });
        removed.push_back(name);
    }

    std::string workingFolder() override { return working; }
    std::string absolute(const std::string& path) override {
        return !path.empty() && path[0] == '/' ? path : working + "/" + path;
    }
    bool mayWriteInto(const std::string& folder) override {
        return isFolder(key(folder)) && fault(Operation::write, key(folder)) == 0;
    }
    // There are no permission bits: every file present may be run, and a folder may not.
    bool mayRun(const std::string& path) override { return files.count(key(path)) != 0; }

    bool append(const std::string& path, const std::string& text) override {
        if (fault(Operation::write, key(path)) != 0) return false;
        files[key(path)].bytes += text;
        return true;
    }
    std::vector<std::pair<std::string, FileFacts>> filesBelow(const std::string& folder) override {
        std::vector<std::pair<std::string, FileFacts>> below;
        const std::string base = key(folder);
        for (const auto& [path, file] : files) {
            if (path != base && within(path, base)) below.emplace_back(path, facts(path));
        }
        return below;
    }
    Move moveWithoutReplacing(const std::string& from, const std::string& to) override {
        const std::string source = key(from);
        const std::string target = key(to);
        // The target is checked first, so a taken name is reported even when the source is missing
        // too.
        if (exists(target)) return Move::nameTaken;
        if (!files.count(source) || fault(Operation::rename, source) != 0) return Move::failed;
        files[target] = files[source];
        files.erase(source);
        return Move::moved;
    }
    // The link is a copy with its own bytes: a later write to one name does not show under the
    // other.
    bool hardLink(const std::string& from, const std::string& to) override { return copyKeepingLooks(from, to); }
    bool copyKeepingLooks(const std::string& from, const std::string& to) override {
        const std::string source = key(from);
        const std::string target = key(to);
        if (!files.count(source) || exists(target) || fault(Operation::write, target) != 0) return false;
        files[target] = files[source];
        return true;
    }
    void flush(const std::string&) override {}
    std::string canonical(const std::string& path) override { return exists(key(path)) ? key(path) : ""; }
    std::optional<uint64_t> freeSpace(const std::string&) override { return freeBytes; }
    // In pieces of a few bytes, so that a reader that takes one piece for
    // the whole shows.
    bool readInPieces(const std::string& path, const std::function<void(std::string_view)>& take) override {
        const std::optional<std::string> bytes = readWhole(path);
        if (!bytes || isFolder(key(path))) return false;
        // 16 bytes arrive as 7, 7 and 2; an empty file succeeds without a call. The pieces point
        // into a local copy, so take must not keep them after the call.
        for (size_t at = 0; at < bytes->size(); at += 7) take(std::string_view(*bytes).substr(at, 7));
        return true;
    }

private:
    // Holds a reference to the file system's set, so a lock must be destroyed before the
    // FakeFileSystem it came from.
    class Lock : public FileLock {
    public:
        Lock(std::set<std::string>& locked, std::string name) : locked_(locked), name_(std::move(name)) {}
        ~Lock() override { locked_.erase(name_); }

    private:
        std::set<std::string>& locked_;
        std::string name_;
    };

    // The bytes of an open file, read as a FILE reads a real one.
    struct Reading {
        std::string bytes;
        size_t at = 0;
    };
    static std::FILE* openBytes(const std::string& bytes) {
        cookie_io_functions_t io{};
        io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
            Reading& r = *static_cast<Reading*>(cookie);
            // At the end of the bytes n is 0, which stdio takes as end of file.
            const size_t n = std::min(size, r.bytes.size() - r.at);
            std::memcpy(buffer, r.bytes.data() + r.at, n);
            r.at += n;
            return ssize_t(n);
        };
        io.close = [](void* cookie) {
            delete static_cast<Reading*>(cookie);
            return 0;
        };
        return fopencookie(new Reading{bytes, 0}, "rb", io);
    }

    // An exact match wins; otherwise the first match in map order, files before folders. With no
    // match the name comes back as given, and a file then created gets that spelling.
    std::string spelled(const std::string& given) const {
        if (given.empty() || exists(given)) return given;
        for (const auto& [name, file] : files) {
            if (equalIgnoringCase(name, given)) return name;
        }
        for (const std::string& folder : folders) {
            if (equalIgnoringCase(folder, given)) return folder;
        }
        return given;
    }
    // With 'C' mapped to "/bbs", "c:\DATA\A.TXT" becomes "/bbs/DATA/A.TXT"; mapped to "", it
    // becomes "DATA/A.TXT". The letter is made upper case for the lookup, so the keys of drives
    // must be capitals.
    std::string key(const std::string& path) const {
        std::string name = path;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.size() >= 2 && name[1] == ':') {
            const auto drive = drives.find(char(std::toupper(static_cast<unsigned char>(name[0]))));
            if (drive != drives.end()) {
                std::string rest = name.substr(2);
                if (drive->second.empty()) {
                    while (rest.starts_with("/")) rest.erase(0, 1);
                    name = rest;
                } else {
                    name = drive->second + (rest.starts_with("/") ? "" : "/") + rest;
                }
            }
        }
        while (name.starts_with("./")) name.erase(0, 2);
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        return name == "." ? "" : name;
    }
    static bool equalIgnoringCase(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // The casts matter: tolower is undefined for negative values, which a plain
                   // char above 127 may be.
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
    static bool within(const std::string& path, const std::string& folder) {
        // The "/" after the folder's name is required, so that "/node1/x" does not count as inside
        // "/node".
        return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                                  path[folder.size()] == '/');
    }
    bool isFolder(const std::string& name) const {
        if (name.empty() || folders.count(name)) return true;
        // The name itself is left out, or every file would count as a folder holding itself.
        const auto holds = [&](const std::string& path) { return path != name && within(path, name); };
        return std::any_of(files.begin(), files.end(), [&](const auto& file) { return holds(file.first); }) ||
               std::any_of(folders.begin(), folders.end(), holds);
    }
    // The name must be in stored form, since the match is exact; 0 means no refusal.
    int fault(Operation operation, const std::string& name) const {
        const auto it = faults_.find({operation, name});
        return it == faults_.end() ? 0 : it->second;
    }

    static size_t recordOffset(uint32_t number, size_t length) {
        if (number == 0) throw Failure{error::badRecordNumber};
        // Records count from 1: number 3 with length 128 starts at byte 256. The widening comes
        // before the multiplication, so the product is not cut to 32 bits.
        return size_t(number - 1) * length;
    }
    File& recordFile(const std::string& path, bool forWriting, bool create) {
        const std::string resolved = resolve(path);
        int refusal = fault(Operation::read, resolved);
        if (refusal == 0 && !files.count(resolved) && !create) refusal = ENOENT;
        if (refusal != 0) throw recordOpenFailure(refusal, forWriting, resolved);
        if (!files.count(resolved) && isFolder(resolved)) throw failureOn(error::fileNotFound, resolved, 0);
        // With create set, the index operator adds the missing file, empty. The reference stays
        // valid while other files come and go, as map entries do not move.
        return files[resolved];
    }
    void readAt(const std::string& path, const File& file, size_t offset, std::span<uint8_t> bytes) {
        // With 250 bytes and records of 100, record 3 starts at 200 and has only 50 bytes left,
        // which is inputPastEnd; record 4 would start at 300, past the end, which is
        // badRecordNumber.
        if (offset >= file.bytes.size()) throw failureOn(error::badRecordNumber, resolve(path), 0);
        if (file.bytes.size() - offset < bytes.size()) throw failureOn(error::inputPastEnd, resolve(path), 0);
        std::memcpy(bytes.data(), file.bytes.data() + offset, bytes.size());
    }
    void writeAt(const std::string& path, File& file, size_t offset, std::span<const uint8_t> bytes) {
        if (const int refusal = fault(Operation::write, resolve(path))) throw writeFailure(refusal, resolve(path));
        // A write past the end fills the gap with zero bytes: record 3 of length 100 in an empty
        // file makes it 300 bytes long, the first 200 of them zero.
        if (file.bytes.size() < offset + bytes.size()) file.bytes.resize(offset + bytes.size(), '\0');
        std::memcpy(file.bytes.data() + offset, bytes.data(), bytes.size());
    }

    // A refusal is not used up when it strikes; planting 0 on the same operation and path lifts
    // it.
    std::map<std::pair<Operation, std::string>, int> faults_;
    std::map<std::string, uint64_t> inodes_;
};

}  // namespace platform
