// A door killed with its driver half-way through the caller's batch, as a
// BBS kills a node's process group: the file that had arrived whole is in
// IN, and the next session keeps the one cut off as a piece for the node's
// next call and sweeps what the killed run left (its staging folder in IN
// and its lock file, its transfer log's folder), with the real program, the
// real dsz and the real lrzsz on the caller's side.
#include <signal.h>

#include <gtest/gtest.h>

#include "platform/real_file_system.h"
#include "tests/robustness/robustness_support_for_tests.h"
#include "dsz_common/receive_store.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

// The names in `folder` that start with `prefix`.
std::vector<std::string> namesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

TEST(KilledDoor, TheNextSessionKeepsWhatArrivedWholeAndSweepsTheRest) {
    ScratchDirectory node;
    prepareNode(node.path(), "Marta Klein,10\r\n");
    const fs::path callerOut = node.path() / "caller-out";
    const fs::path callerIn = node.path() / "caller-in";
    const fs::path in = node.path() / "IN";
    const fs::path tmp = node.path() / "tmp";
    writeFile(callerOut / "small.txt", "whole");
    writeFile(callerOut / "huge.bin", randomBytes(8'000'000, 11));
    writeFile(callerOut / "next.pkt", "the next call's");
    fs::create_directories(callerIn);
    fs::create_directories(tmp);
    const std::map<std::string, std::optional<std::string>> environment = {{"DRIVE_C", node.path().string()},
                                                                            {"TMPDIR", tmp.string()}};
    {
        CallerSession killed;
        killed.onTransfer = [&](Transfer transfer) {
            if (transfer == Transfer::doorReceives) return lrzszPeer({"sz", "-q", "small.txt", "huge.bin"}, callerOut);
            return TransferPeer{};
        };
        killed.startDoor(node.path(), {"door.cfg"}, environment);
        // Served until the big file has begun to arrive, then no more: the
        // transfer stands still where it is, and the node's processes die.
        const bool started = killed.serveUntil([&] {
            for (const auto& entry : fs::recursive_directory_iterator(node.path())) {
                if (entry.path().filename() == "huge.bin" && entry.path().parent_path() != callerOut &&
                    fs::file_size(entry.path()) > 0) {
                    return true;
                }
            }
            return false;
        });
        ASSERT_TRUE(started) << killed.callerScreen().text();
        kill(-killed.door().pid(), SIGKILL);
        killed.door().wait();
    }
    ASSERT_EQ(namesStartingWith(in, ".dsz-rz-").size(), 2u);  // the folder and its lock file
    ASSERT_EQ(namesStartingWith(tmp, "tolvex-dszlog-").size(), 2u);
    EXPECT_EQ(readFile(in / "small.txt"), "whole");

    CallerSession next;
    next.onTransfer = [&](Transfer transfer) {
        if (transfer == Transfer::doorReceives) return lrzszPeer({"sz", "-q", "next.pkt"}, callerOut);
        return lrzszPeer({"rz", "-q", "-b"}, callerIn);
    };
    next.startDoor(node.path(), {"door.cfg"}, environment);
    const std::optional<int> exitCode = next.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << next.callerScreen().text();
    EXPECT_EQ(*exitCode, 62);
    EXPECT_EQ(folderContents(in),
              (Files{{"small.txt", "whole"}, {"next.pkt", "the next call's"}, {".tolvex", "<folder>"}}));
    EXPECT_TRUE(fs::is_empty(tmp));
    // The piece of the big file, kept for node 10.
    platform::RealFileSystem files;
    const std::vector<tolvex::Piece> pieces = tolvex::ReceiveStore(files, fs::canonical(in).string()).pieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].file.node, "10");
    EXPECT_EQ(pieces[0].file.name, "huge.bin");
    EXPECT_EQ(pieces[0].file.size, 8'000'000u);
    EXPECT_GT(pieces[0].bytes, 0u);
    EXPECT_EQ(readFile(pieces[0].data), readFile(callerOut / "huge.bin").substr(0, pieces[0].bytes));
}

}  // namespace
}  // namespace e2e
