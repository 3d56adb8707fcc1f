// Sending: lrzsz's sz tells by its exit status only whether the session went
// well, not which files the receiver took (a receiver that skips a file still
// ends with 0). With -u it unlinks exactly the files that were accepted, so
// it sends private hard links and the links that are gone afterwards are the
// files that went across. The originals stay for their owner to delete.
#include "tolvex/dsz/send.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <system_error>

#include "tolvex/dsz/dszlog.h"
#include "tolvex/dsz/line_routes.h"
#include "tolvex/dsz/lrzsz.h"
#include "tolvex/matching_files.h"
#include "tolvex/transfer_log.h"

namespace dsz {

namespace fs = std::filesystem;

namespace {

struct Offered {
    fs::path original;
    int64_t bytes = 0;
    fs::path link;  // empty when no link could be made
};

// Every file once, in the order the words name them.
std::vector<Offered> expand(const std::vector<std::string>& words) {
    std::vector<Offered> files;
    for (const std::string& word : words) {
        const std::vector<std::string> matches = tolvex::filesMatching(word);
        if (matches.empty()) std::cerr << "dsz: no file matches " << word << "; skipped\n";
        for (const std::string& match : matches) {
            std::error_code ec;
            const fs::path path = fs::absolute(match, ec).lexically_normal();
            bool seen = false;
            for (const Offered& f : files) seen = seen || fs::equivalent(f.original, path, ec);
            if (!seen) files.push_back({path, int64_t(fs::file_size(path, ec)), {}});
        }
    }
    return files;
}

// One private folder per source folder, so that each link keeps the name the
// receiver should see and lives on the same file system as its original.
class LinkFolders {
public:
    ~LinkFolders() {
        std::error_code ec;
        for (const auto& [source, folder] : folders_) fs::remove_all(folder, ec);
    }
    LinkFolders() = default;
    LinkFolders(const LinkFolders&) = delete;
    LinkFolders& operator=(const LinkFolders&) = delete;

    void linkFor(Offered& file) {
        const std::string source = file.original.parent_path().string();
        auto it = folders_.find(source);
        if (it == folders_.end()) {
            std::string folder = source + "/.dsz-send-XXXXXX";
            if (mkdtemp(folder.data()) == nullptr) folder.clear();
            it = folders_.emplace(source, folder).first;
        }
        if (it->second.empty()) return;
        const fs::path link = fs::path(it->second) / file.original.filename();
        if (::link(file.original.c_str(), link.c_str()) == 0) file.link = link;
    }

private:
    std::map<std::string, std::string> folders_;
};

char statusOf(const Offered& file, int szStatus, bool hungUp) {
    std::error_code ec;
    if (!file.link.empty() && !fs::exists(file.link, ec)) return 'Z';
    if (hungUp) return 'L';
    return szStatus == 0 && !file.link.empty() ? 's' : 'E';
}

}  // namespace

int sendFiles(const std::vector<std::string>& words) {
    std::vector<Offered> files = expand(words);
    if (files.empty()) {
        std::cerr << "dsz: nothing to send\n";
        appendToDszLog({});
        return 1;
    }
    LinkFolders folders;
    std::vector<std::string> argv = {"sz", "-q", "-b", "-u"};
    for (Offered& file : files) {
        folders.linkFor(file);
        if (file.link.empty()) {
            std::cerr << "dsz: cannot prepare " << file.original.string() << "; not sent\n";
        } else {
            argv.push_back(file.link.string());
        }
    }
    const auto began = std::chrono::steady_clock::now();
    const int status = argv.size() > 4 ? runSender(argv) : 1;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
    const bool hungUp = status != 0 && lineHungUp();

    int64_t sentBytes = 0;
    for (const Offered& file : files) {
        if (statusOf(file, status, hungUp) == 'Z') sentBytes += file.bytes;
    }
    const int64_t cps = sentBytes / std::max<int64_t>(1, seconds);
    std::vector<tolvex::TransferLogEntry> entries;
    bool whole = true;
    for (const Offered& file : files) {
        tolvex::TransferLogEntry entry;
        entry.status = statusOf(file, status, hungUp);
        entry.bytes = entry.status == 'Z' ? file.bytes : 0;
        entry.bitsPerSecond = lineRate();
        entry.charactersPerSecond = entry.status == 'Z' ? cps : 0;
        entry.blockSize = 1024;
        entry.path = file.original.string();
        entries.push_back(entry);
        whole = whole && entry.status == 'Z';
    }
    appendToDszLog(entries);
    return whole ? 0 : 1;
}

}  // namespace dsz
