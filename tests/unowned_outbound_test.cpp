// An outbound folder the door's user may read but not change, as on a
// sysop's machine where the tosser runs as another user, with the real
// program, the real dsz and the real lrzsz on the caller's side. Read access
// is enough to send; what cannot be deleted afterwards is named on the
// console and offered again next time. As root the door runs as "nobody",
// so that it meets the permissions and Debian's protected hard links as a
// BBS's own user does.
#include <pwd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/node_setup_for_tests.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

void chownTree(const fs::path& top, uid_t user, gid_t group) {
    EXPECT_EQ(lchown(top.c_str(), user, group), 0) << top;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        EXPECT_EQ(lchown(entry.path().c_str(), user, group), 0) << entry.path();
    }
}

bool protectedHardLinks() { return readFile("/proc/sys/fs/protected_hardlinks").rfind("1", 0) == 0; }

struct Case {
    const char* what;
    fs::perms outboundMode;
    bool needsAnotherOwner;  // only root can make another user's files
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class UnownedOutbound : public ::testing::TestWithParam<Case> {
protected:
    UnownedOutbound() {
        prepareNode(node.path(), "Marta Klein,10\r\n");
        writeFile(out / "714b010A.MO0", mail);
        writeFile(out / "714b010A.TU1", "tick");
        writeFile(callerOut / "hello.pkt", "the caller's own mail");
        fs::create_directories(callerIn);
        fs::create_directories(node.path() / "tmp");
        if (getuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr) return;
            session.doorUser = {{nobody->pw_uid, nobody->pw_gid}};
            fs::permissions(node.path(), fs::perms(0755));
            // The build tree may sit in a folder only root can enter, such
            // as root's home or a private scratch folder: the door and its
            // driver run from copies the user can reach.
            const fs::path programs = node.path() / "bin";
            fs::create_directories(programs);
            fs::copy_file(TOLVEX_BINARY, programs / "tolvex");
            fs::copy_file(DSZ_BINARY, programs / "dsz");
            session.doorProgram = (programs / "tolvex").string();
            chownTree(node.path(), nobody->pw_uid, nobody->pw_gid);
            chownTree(out, 0, 0);  // the tosser's
        }
    }
    ~UnownedOutbound() override { fs::permissions(out, fs::perms(0755)); }

    ScratchDirectory node;
    fs::path out = node.path() / "OUT";
    fs::path callerOut = node.path() / "caller-out";
    fs::path callerIn = node.path() / "caller-in";
    const std::string mail = randomBytes(300'000, 9);
    CallerSession session;
};

TEST_P(UnownedOutbound, EverythingIsSentAndWhatCannotBeDeletedIsNamedOnTheConsole) {
    const Case& c = GetParam();
    if (c.needsAnotherOwner && (getuid() != 0 || !protectedHardLinks())) {
        GTEST_SKIP() << "needs root and fs.protected_hardlinks=1";
    }
    if (getuid() == 0 && !session.doorUser) GTEST_SKIP() << "no user nobody";
    fs::permissions(out, c.outboundMode);
    const std::string nodeList = readFile(out / "Tvnodes.714");
    session.onTransfer = [this](Transfer transfer) {
        if (transfer == Transfer::doorReceives) return lrzszPeer({"sz", "-q", "hello.pkt"}, callerOut);
        return lrzszPeer({"rz", "-q", "-b"}, callerIn);
    };
    session.startDoor(node.path(), {"door.cfg"},
                      {{"DRIVE_C", node.path().string()}, {"TMPDIR", (node.path() / "tmp").string()}});
    const std::optional<int> exitCode = session.serveUntilDoorEnds();
    ASSERT_TRUE(exitCode) << session.callerScreen().text();
    EXPECT_EQ(*exitCode, 62) << readFile(node.path() / "door-stderr.txt");
    EXPECT_FALSE(fs::exists(node.path() / "VANTRY.ERR"));
    EXPECT_EQ(folderContents(callerIn),
              (Files{{"714b010A.MO0", mail}, {"714b010A.TU1", "tick"}, {"Tvnodes.714", nodeList}}));
    // Nothing deleted, nothing of dsz's left, and the sysop told.
    EXPECT_EQ(folderContents(out),
              (Files{{"714b010A.MO0", mail}, {"714b010A.TU1", "tick"}, {"Tvnodes.714", nodeList}}));
    EXPECT_TRUE(fs::is_empty(node.path() / "tmp"));
    const std::string console = session.consoleTranscript();
    for (const char* name : {"714b010A.MO0", "714b010A.TU1"}) {
        EXPECT_NE(console.find("Sent, but cannot be deleted: " + (out / name).string()), std::string::npos)
            << name << "\n" << console;
    }
    EXPECT_EQ(console.find("Tvnodes.714\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnownedOutbound,
                         ::testing::Values(Case{"ReadOnly", fs::perms(0555), false},
                                           Case{"ProtectedHardLinks", fs::perms(01777), true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace e2e
