// Names no caller should be able to write the sysop's log with: line feeds
// and carriage returns that would forge lines, terminal commands, C1 bytes
// raw and in UTF-8, and "%" that an escape could be confused with. They go
// through a real exchange with real lrzsz on the caller's side, both ways;
// then every line of TOLVEX.LOG is parsed, and its totals are those of the
// files that moved.
#include <gtest/gtest.h>

#include <regex>

#include "tests/robustness/robustness_support_for_tests.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

// A forged line as a caller would plant it, for a file that never came.
const std::string forgedReceived = "\n+ 01 Jan 00:00:01 [1] rcvd: IN/forged.pkt (999, 1 CPS, node 10)";
const std::string forgedCollection = "\n+ 01 Jan 00:00:01 [1] sent: 714b010B.PKT (11, 11 CPS, node 11)\n";

struct HostileName {
    std::string sent;   // the name the caller's sz gives (a directory part included)
    std::string shown;  // how the log shows the file it is stored as
};

const HostileName callerNames[] = {
    // A directory part "lf\n+ 01 Jan 00:00:01 [1] rcvd: IN": the file is
    // stored by its last part.
    {"lf" + forgedReceived + ".pkt", "forged.pkt (999, 1 CPS, node 10).pkt"},
    {"paren (5, 5 CPS, node 10, sent as x.pkt", "paren (5, 5 CPS, node 10, sent as x.pkt"},
    {"cr\rover.pkt", "cr^Mover.pkt"},
    {"esc\x1b]2;OWNED\x07\x1b[2J.pkt", "esc^[]2;OWNED^G^[[2J.pkt"},
    {"c1\x9b" "2J\x85.pkt", "c1\xC2\xA2" "2J\xC3\xA0.pkt"},  // CP437 letters, never C1 controls
    {"u8\xC2\x9B" "2J.pkt", "u8\xE2\x94\xAC\xC2\xA2" "2J.pkt"},
    {"pct%0A%25.pkt", "pct%0A%25.pkt"},
    {"l\nf.pkt", "l^Jf.pkt"},  // a line break in the stored name itself
    {"dir" + forgedCollection + "x/deep.pkt", "deep.pkt"},
};

// The outbound files for node 10: names a sysop's tosser would never make,
// but that the folder may hold.
const std::string outboundNames[] = {"714b010A.\x1b[2J", "714b010A.%41", "714b010A.\x9b" "1"};

struct LogLine {
    char level;
    std::string day;
    long pid;
    std::string event;
};

// Every line in the form "L DD Mon HH:MM:SS [PID] EVENT" with its CR LF,
// printable UTF-8 throughout.
std::vector<LogLine> parseLog(const std::string& log) {
    std::vector<LogLine> lines;
    const std::regex lead(R"(^([-+?!]) (\d\d [A-Z][a-z][a-z]) \d\d:\d\d:\d\d \[(\d+)\] (.*)\r$)");
    for (const std::string& line : linesOf(log)) {
        std::smatch parts;
        if (!std::regex_match(line, parts, lead)) {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const auto byte = uint8_t(line[i]);
            EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "a control byte in: " << line;
            EXPECT_FALSE(byte == 0xC2 && uint8_t(line[i + 1]) >= 0x80 && uint8_t(line[i + 1]) < 0xA0)
                << "a C1 control in: " << line;
        }
        lines.push_back({parts[1].str()[0], parts[2].str(), std::stol(parts[3].str()), parts[4].str()});
    }
    return lines;
}

// "KIND: PATH (BYTES, CPS CPS, node N..." of a whole file's line: the path
// and the bytes. A path that could be taken for the fields stands between
// quotes, with a backslash before a quote or backslash inside it.
std::optional<std::pair<std::string, int64_t>> fileLine(const LogLine& line, const std::string& kind) {
    const std::string start = kind + ": ";
    if (line.level != '+' || !line.event.starts_with(start)) return std::nullopt;
    std::string path;
    size_t at = start.size();
    if (line.event[at] == '"') {
        for (++at; at < line.event.size() && line.event[at] != '"'; ++at) {
            if (line.event[at] == '\\') ++at;
            path += line.event[at];
        }
        ++at;
    } else {
        const size_t fields = line.event.find(" (", at);
        if (fields == std::string::npos) return std::nullopt;
        path = line.event.substr(at, fields - at);
        at = fields;
    }
    std::smatch bytes;
    const std::string rest = line.event.substr(at);
    if (!std::regex_search(rest, bytes, std::regex(R"(^ \((\d+), \d+ CPS, node 10[,)])"))) return std::nullopt;
    return std::make_pair(path, std::stoll(bytes[1].str()));
}

int64_t bytesOf(const Files& files) {
    int64_t bytes = 0;
    for (const auto& [name, content] : files) bytes += int64_t(content.size());
    return bytes;
}

TEST(LogNames, NoNameForgesALineAndTheTotalsAreWhatMoved) {
    ScratchDirectory node;
    prepareNode(node.path(), "Marta Klein,10\r\n");
    const fs::path callerOut = node.path() / "caller-out";
    const fs::path callerIn = node.path() / "caller-in";
    fs::create_directories(callerIn);
    std::vector<std::string> sent;
    for (size_t i = 0; i < std::size(callerNames); ++i) {
        writeFile(callerOut / callerNames[i].sent, randomBytes(1000 + 100 * i, int(10 + i)));
        sent.push_back(callerNames[i].sent);
    }
    for (size_t i = 0; i < std::size(outboundNames); ++i) {
        writeFile(node.path() / "OUT" / outboundNames[i], randomBytes(2000 + 100 * i, int(30 + i)));
    }

    CallerSession session;
    session.onTransfer = [&](Transfer transfer) {
        if (transfer == Transfer::doorSends) return lrzszPeer({"rz", "-q", "-b"}, callerIn);
        std::vector<std::string> argv = {"sz", "-q", "-b", "-f"};
        argv.insert(argv.end(), sent.begin(), sent.end());
        return lrzszPeer(argv, callerOut);
    };
    session.startDoor(node.path(), {"door.cfg"}, {{"DRIVE_C", node.path().string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds(180);
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);

    const Files in = mailIn(node.path() / "IN");
    const Files collected = folderContents(callerIn);
    ASSERT_EQ(in.size(), std::size(callerNames)) << "not every file came";
    ASSERT_EQ(collected.size(), std::size(outboundNames) + 1) << "not every file went";  // and the node list

    const std::vector<LogLine> lines = parseLog(readFile(node.path() / "TOLVEX.LOG"));
    ASSERT_FALSE(lines.empty());
    Files logged[2];  // the files the log says were received and sent, by path: their bytes
    int64_t loggedBytes[2] = {0, 0};
    size_t loggedFiles[2] = {0, 0};
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.pid, session.door().pid()) << "a line of no session's: " << line.event;
        for (int way = 0; way < 2; ++way) {
            if (const auto file = fileLine(line, way == 0 ? "rcvd" : "sent")) {
                ++loggedFiles[way];
                loggedBytes[way] += file->second;
                logged[way][file->first] = std::to_string(file->second);
            }
        }
    }
    EXPECT_EQ(loggedFiles[0], in.size());
    EXPECT_EQ(loggedBytes[0], bytesOf(in));
    EXPECT_EQ(loggedFiles[1], collected.size());
    EXPECT_EQ(loggedBytes[1], bytesOf(collected));
    // Every received file under a name of its own, as the caller sent it.
    const std::string inFolder = fs::canonical(node.path() / "IN").string();
    for (const HostileName& name : callerNames) {
        EXPECT_EQ(logged[0].count(inFolder + "/" + name.shown), 1u) << name.shown;
    }
    EXPECT_EQ(logged[0].size(), in.size()) << "two files logged alike";
    // The closing line counts the same.
    const LogLine& done = lines.back();
    EXPECT_TRUE(done.event.starts_with("done (node 10, end G, ")) << done.event;
    EXPECT_TRUE(done.event.ends_with("S/R: " + std::to_string(collected.size()) + "/" + std::to_string(in.size()) +
                                     " (" + std::to_string(bytesOf(collected)) + "/" + std::to_string(bytesOf(in)) +
                                     " bytes))"))
        << done.event;
}

}  // namespace
}  // namespace e2e
