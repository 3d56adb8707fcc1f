/*
 * Gives the program its disk access behind the DriverFileSystem interface. The class declares no
 * fields, so one call leaves nothing in the object for the next. What has to outlast a call goes
 * to the caller, such as the FileLock, whose lifetime is the lock's. The real platform owns one
 * instance and hands it out through its Services.
 */
#pragma once
// The machine's own files, with DOS paths resolved by resolvePath.
#include "platform/driver_file_system.h"

namespace platform {

class RealFileSystem : public DriverFileSystem {
public:
    std::string resolve(const std::string& dosPath) override;
    std::FILE* openForReading(const std::string& path) override;
    bool canOpen(const std::string& path) override;
    void rewriteText(const std::string& path, const std::string& text) override;
    void appendLocked(const std::string& path, const std::string& text) override;
    uint64_t fileLength(const std::string& path) override;
    void readRecord(const std::string& path, uint32_t number, std::span<uint8_t> record) override;
    void writeRecord(const std::string& path, uint32_t number, std::span<const uint8_t> record) override;
    void updateRecord(const std::string& path, uint32_t number, std::span<uint8_t> record,
                      const std::function<void(std::span<uint8_t>)>& change) override;
    // recordLength is passed separately because the span may hold several records: 12 bytes at a
    // length of 4 are three.
    void appendRecords(const std::string& path, size_t recordLength, std::span<const uint8_t> records) override;
    std::optional<std::string> readWhole(const std::string& path) override;
    FileFacts facts(const std::string& path) override;
    std::vector<FolderEntry> list(const std::string& folder) override;
    bool makeFolder(const std::string& path) override;
    std::string makeUniqueFolder(const std::string& prefix) override;
    // Null means no lock: another holder has it, even one in this process, or the path is a
    // folder, a symbolic link or inside a missing folder. The lock ends when the returned object
    // is destroyed, so keep it for as long as the file must stay held.
    std::unique_ptr<FileLock> lockFile(const std::string& path, bool wait) override;
    std::unique_ptr<FileLock> lockFolderAsBefore(const std::string& path, bool wait, bool* heldByAnother) override;
    bool remove(const std::string& path) override;
    void removeTree(const std::string& path) override;
    std::string workingFolder() override;
    std::string absolute(const std::string& path) override;
    bool mayWriteInto(const std::string& folder) override;
    bool mayRun(const std::string& path) override;
    std::string canonical(const std::string& path) override;
    // Empty for a missing path, which keeps that apart from a full disk's 0.
    std::optional<uint64_t> freeSpace(const std::string& path) override;
    // False for a missing file. A large file reaches `take` in several calls, so the caller must
    // join the pieces.
    bool readInPieces(const std::string& path, const std::function<void(std::string_view)>& take) override;
    // What the driver does with them.
    bool append(const std::string& path, const std::string& text) override;
    std::vector<std::pair<std::string, FileFacts>> filesBelow(const std::string& folder) override;
    Move moveWithoutReplacing(const std::string& from, const std::string& to) override;
    bool hardLink(const std::string& from, const std::string& to) override;
    bool copyKeepingLooks(const std::string& from, const std::string& to) override;
    void flush(const std::string& path) override;
};

}  // namespace platform
