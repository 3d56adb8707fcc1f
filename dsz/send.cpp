// Sending: lrzsz's sz tells by its exit status only whether the session went
// well, not which files the receiver took (a receiver that skips a file still
// ends with 0). With -u it unlinks exactly the files that were accepted, so
// it sends private hard links (or private copies, where no link can be
// made) and those that are gone afterwards are the files that went across.
// The originals stay for their owner to delete.
#include "dsz/send.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "platform/proc_open_files.h"
#include "dsz/dszlog.h"
#include "dsz/line_routes.h"
#include "dsz/lrzsz.h"
#include "dsz/send_tracker.h"
#include "dsz_common/matching_files.h"
#include "dsz_common/private_folder.h"
#include "dsz_common/receive_store.h"
#include "dsz_common/transfer_log.h"

namespace dsz {

namespace fs = std::filesystem;

namespace {

struct Offered {
    fs::path original;
    int64_t bytes = 0;
    fs::path link;  // the private link or copy sz sends; empty when none could be made
};

// Every file once, in the order the words name them.
std::vector<Offered> expand(platform::FileSystem& machine, const std::vector<std::string>& words) {
    std::vector<Offered> files;
    for (const std::string& word : words) {
        const std::vector<std::string> matches = tolvex::filesMatching(machine, word);
        for (const std::string& match : matches) {
            const fs::path path = fs::path(machine.absolute(match)).lexically_normal();
            const platform::FileFacts facts = machine.facts(path.string());
            bool seen = false;
            for (const Offered& f : files) seen = seen || platform::sameFile(machine.facts(f.original.string()), facts);
            if (!seen) files.push_back({path, int64_t(facts.size), {}});
        }
    }
    return files;
}

constexpr const char* linkPrefix = ".dsz-sz-";
constexpr const char* copyPrefix = "dsz-sz-";

// One private folder per source folder, so that each file offered keeps the
// name the receiver should see. It is made inside the source folder, where a
// hard link costs nothing, or in the temporary folder where the source folder
// is not writable. Where no link can be made (another owner's file under
// protected hard links, another file system) the file offered is a private
// copy: reading the original is enough to send it.
class OfferedFolders {
public:
    OfferedFolders(platform::DriverFileSystem& files, const platform::Environment& environment)
        : files_(files), environment_(environment) {}

    void prepare(Offered& file) {
        const std::string source = file.original.parent_path().string();
        auto it = folders_.find(source);
        if (it == folders_.end()) {
            auto folder = std::make_unique<tolvex::PrivateFolder>(files_, source, linkPrefix);
            if (!folder->made()) {
                folder = std::make_unique<tolvex::PrivateFolder>(files_, environment_.temporaryFolder(), copyPrefix);
            }
            it = folders_.emplace(source, std::move(folder)).first;
        }
        if (!it->second->made()) return;
        // A copy reads as the original does to the receiver: the same bytes,
        // mode and modification time.
        const fs::path offered = fs::path(it->second->path()) / file.original.filename();
        if (files_.hardLink(file.original.string(), offered.string()) ||
            files_.copyKeepingLooks(file.original.string(), offered.string())) {
            file.link = offered;
        }
    }

private:
    platform::DriverFileSystem& files_;
    const platform::Environment& environment_;
    std::map<std::string, std::unique_ptr<tolvex::PrivateFolder>> folders_;
};

// What a send that was killed left: its links and copies, which are no
// one's files.
void sweepKilledSends(platform::FileSystem& machine, const platform::Environment& environment,
                      const std::vector<Offered>& files) {
    tolvex::sweepAbandoned(machine, environment.temporaryFolder(), copyPrefix);
    std::vector<std::string> swept;
    for (const Offered& file : files) {
        const std::string source = file.original.parent_path().string();
        if (std::find(swept.begin(), swept.end(), source) != swept.end()) continue;
        tolvex::sweepAbandoned(machine, source, linkPrefix);
        swept.push_back(source);
    }
}

// sz reads each file through a buffer of its own rather than mapping it, so
// that the offset of its open file tells how far it has come: by a buffer at
// a time, so one that the line carries in about a second, for the rows to
// follow and for the door to see a slow transfer move well within its stall
// limit (a line of unknown rate, a socket, is taken as one of 64000 bps).
// Where the offset cannot be looked at, sz tells its progress itself, at
// the cost of waking this program for every block.
std::vector<std::string> senderWords(platform::OpenFiles& openFiles) {
    if (!openFiles.available()) return {"sz", "-b", "-u"};
    const long bytesPerSecond = (lineRate() > 0 ? lineRate() : 64'000) / 10;
    long buffer = 1024;
    while (buffer < bytesPerSecond && buffer < 32'768) buffer *= 2;
    return {"sz", "-q", "-b", "-u", "-B", std::to_string(buffer)};
}

// What the sender is told of each file it is to send.
std::vector<OfferedFile> offeredToTheSender(platform::FileSystem& machine, const std::vector<Offered>& files) {
    std::vector<OfferedFile> offered;
    for (const Offered& file : files) {
        if (file.link.empty()) continue;
        const platform::FileFacts facts = machine.facts(file.link.string());
        offered.push_back({file.link.filename().string(), file.bytes, facts.device, facts.inode});
    }
    return offered;
}

char statusOf(platform::FileSystem& machine, const Offered& file, const SentFile& went, int szStatus, bool hungUp) {
    if (!file.link.empty() && !machine.facts(file.link.string()).exists()) return 'Z';
    if (went.state == SentFile::State::skipped) return 's';
    if (hungUp) return 'L';
    return szStatus == 0 && !file.link.empty() ? 's' : 'E';
}

// A file's line in the log. A file whose start the receiver's headers did
// not show took the whole batch if it went across, and none at its end if
// it did not.
tolvex::TransferLogEntry entryOf(char status, const Offered& file, const SentFile& went, int64_t batchBeganMs,
                                 int64_t batchEndedMs) {
    tolvex::TransferLogEntry entry;
    entry.status = status;
    entry.bytes = status == 'Z' ? file.bytes : status == 's' ? 0 : went.reached;
    entry.beganMs = went.beganMs != 0 ? went.beganMs : status == 'Z' ? batchBeganMs : batchEndedMs;
    entry.endedMs = went.endedMs != 0 ? went.endedMs : batchEndedMs;
    entry.resumedFrom = status == 's' ? 0 : went.resumedFrom;
    entry.charactersPerSecond = status == 's' ? 0 : tolvex::ownCharactersPerSecond(entry);
    entry.bitsPerSecond = lineRate();
    entry.errors = went.errors;
    entry.blockSize = 1024;
    entry.path = file.original.string();
    if (status == 'E' || status == 'L') entry.reason = went.reason;
    return entry;
}

// Each file's line, once sz has ended with `szStatus`.
std::vector<tolvex::TransferLogEntry> logEntries(platform::FileSystem& machine, const std::vector<Offered>& files,
                                                 const SendTracker& tracker, int szStatus, int64_t batchBeganMs) {
    const int64_t batchEndedMs = tolvex::nowMs();
    const bool hungUp = szStatus != 0 && lineHungUp();
    std::vector<tolvex::TransferLogEntry> entries;
    size_t offered = 0;  // the tracker knows the files that had a link, in order
    for (const Offered& file : files) {
        const SentFile went = file.link.empty() ? SentFile{} : tracker.files()[offered++];
        const char status = statusOf(machine, file, went, szStatus, hungUp);
        entries.push_back(entryOf(status, file, went, batchBeganMs, batchEndedMs));
    }
    return entries;
}

}  // namespace

int sendFiles(platform::DriverFileSystem& machine, const platform::Environment& environment,
              const std::vector<std::string>& words) {
    std::vector<Offered> files = expand(machine, words);
    if (files.empty()) {
        std::cerr << "dsz: nothing to send\n";
        appendToDszLog(machine, environment, {});
        return 1;
    }
    sweepKilledSends(machine, environment, files);
    OfferedFolders folders(machine, environment);
    platform::ProcOpenFiles openFiles;
    const std::vector<std::string> szWords = senderWords(openFiles);
    std::vector<std::string> argv = szWords;
    for (Offered& file : files) {
        folders.prepare(file);
        if (file.link.empty()) {
            std::cerr << "dsz: cannot prepare " << shown(file.original.string()) << "; not sent\n";
        } else {
            argv.push_back(file.link.string());
        }
    }
    SendTracker tracker(offeredToTheSender(machine, files), openFiles);
    const int64_t began = tolvex::nowMs();
    const int status = argv.size() > szWords.size() ? runSender(argv, tracker) : 1;
    const std::vector<tolvex::TransferLogEntry> entries = logEntries(machine, files, tracker, status, began);
    appendToDszLog(machine, environment, entries);
    const bool whole =
        std::all_of(entries.begin(), entries.end(), [](const tolvex::TransferLogEntry& e) { return e.status == 'Z'; });
    return whole ? 0 : 1;
}

}  // namespace dsz
