#include "tolvex/protocol_driver.h"

#include <cctype>

#include "session/door.h"
#include "tolvex/driver_watch.h"
#include "dsz_common/private_folder.h"

namespace tolvex {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

constexpr const char* logFolderPrefix = "tolvex-dszlog-";

// The temporary folder, rid of the log folders that killed runs left.
std::string sweptTemporaryFolder(platform::Services& os) {
    const std::string folder = os.environment.temporaryFolder();
    sweepAbandoned(os.files, folder, logFolderPrefix);
    return folder;
}

// DSZLOG for one run: a private folder of this process, so that no other node
// and no earlier run can leave lines in it. It goes into the driver's
// environment only; the door's own stays as the BBS set it.
class FreshTransferLog {
public:
    explicit FreshTransferLog(platform::Services& os)
        : files_(os.files), folder_(os.files, sweptTemporaryFolder(os), logFolderPrefix) {
        if (folder_.made()) path_ = folder_.path() + "/DSZLOG.TXT";
    }
    FreshTransferLog(const FreshTransferLog&) = delete;
    FreshTransferLog& operator=(const FreshTransferLog&) = delete;

    // Without a log of our own, a stale one must not speak for this run.
    platform::EnvironmentChanges driverEnvironment() const {
        return {{"DSZLOG", path_.empty() ? std::nullopt : std::optional<std::string>(path_)}};
    }

    std::optional<std::vector<TransferLogEntry>> read() const {
        if (path_.empty()) return std::nullopt;
        return readTransferLog(files_, path_);
    }

private:
    platform::FileSystem& files_;
    PrivateFolder folder_;
    std::string path_;
};

}  // namespace

std::string driverProgram(const platform::Environment& environment) {
    if (const std::string chosen = platform::valueOr(environment, "DSZ"); !chosen.empty()) return chosen;
    const std::string self = environment.programPath();
    if (self.empty()) return "dsz";
    return self.substr(0, self.rfind('/') + 1) + "dsz";
}

std::vector<std::string> driverArguments(platform::Services& os, const std::vector<std::string>& command) {
    std::vector<std::string> argv;
    bool filesFollow = false;
    for (const std::string& word : command) {
        if (argv.empty()) {
            argv.push_back(driverProgram(os.environment));
        } else if (filesFollow) {
            argv.push_back(os.files.resolve(word));
        } else {
            filesFollow = equalsIgnoringCase(word, "rz") || equalsIgnoringCase(word, "sz");
            argv.push_back(word);
        }
    }
    return argv;
}

namespace {

// What the sysop's rows say the transfer does, from its command word.
std::string transferAction(const std::vector<std::string>& argv) {
    for (const std::string& word : argv) {
        if (equalsIgnoringCase(word, "rz")) return "Receiving";
        if (equalsIgnoringCase(word, "sz")) return "Sending";
    }
    return "Transferring";
}

}  // namespace

DriverRun runDriver(vantry::Door& door, const std::vector<std::string>& command,
                    const platform::EnvironmentChanges& also) {
    const std::vector<std::string> argv = driverArguments(door.os, command);
    FreshTransferLog log(door.os);
    platform::EnvironmentChanges environment = log.driverEnvironment();
    environment.insert(environment.end(), also.begin(), also.end());
    platform::Line& line = door.os.line;
    const int lineFd = line.beginChildUse();
    DriverRun result;
    watchDriver(door, *door.os.runner.start(argv, lineFd, environment), transferAction(argv), result);
    line.endChildUse();
    if (result.stoppedBy != DriverStop::none) line.sendText(zmodemAbort);
    waitForQuietLine(door);
    // What the caller sent before the transfer has no meaning after it.
    door.cursorReports.forget();
    result.log = log.read();
    return result;
}

}  // namespace tolvex
