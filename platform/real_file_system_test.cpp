/*
 * Checks RealFileSystem against real files in a scratch directory: who gets a lock file and when
 * it is let go, which paths are refused, and how free space and piecewise reading answer. Each
 * test makes its own directory and its own RealFileSystem, so none depends on another.
 */
#include "platform/real_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fake/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(RealFileSystemLocks, ALockFileIsHeldAgainstEveryOtherOpenAndLetGoWithItsHolder) {
    testing::ScratchDirectory scratch;
    RealFileSystem files;
    const std::string path = (scratch.path() / "store.lock").string();
    auto held = files.lockFile(path, false);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(fs::is_regular_file(path));
    // The same process asking again is another holder, and is refused.
    EXPECT_EQ(files.lockFile(path, false), nullptr);
    // Destroying the holder is the only release here, so the next request succeeds only if the
    // lock went with it.
    held.reset();
    EXPECT_NE(files.lockFile(path, false), nullptr);
}

TEST(RealFileSystemLocks, OnlyARegularFileOfItsOwnIsALockFile) {
    testing::ScratchDirectory scratch;
    RealFileSystem files;
    fs::create_directory(scratch.path() / "folder");
    // The link gets an existing regular file as its target, so its refusal below is not due to a
    // dangling link.
    std::ofstream(scratch.path() / "target") << "";
    fs::create_symlink(scratch.path() / "target", scratch.path() / "link.lock");
    EXPECT_EQ(files.lockFile((scratch.path() / "folder").string(), false), nullptr);
    EXPECT_EQ(files.lockFile((scratch.path() / "link.lock").string(), false), nullptr);
    EXPECT_EQ(files.lockFile((scratch.path() / "missing" / "x.lock").string(), false), nullptr);
}

TEST(RealFileSystemSpace, TellsTheFreeSpaceAndReadsAFileInPieces) {
    testing::ScratchDirectory scratch;
    RealFileSystem files;
    // A missing answer becomes 0 and fails the comparison too.
    EXPECT_GT(files.freeSpace(scratch.path().string()).value_or(0), 0u);
    EXPECT_FALSE(files.freeSpace((scratch.path() / "missing").string()));
    const std::string bytes(200'000, 'x');
    // The temporary stream closes at the end of this statement, so all the bytes are written
    // before the read.
    std::ofstream(scratch.path() / "big") << bytes;
    std::string read;
    size_t pieces = 0;
    EXPECT_TRUE(files.readInPieces((scratch.path() / "big").string(), [&](std::string_view piece) {
        read += piece;
        ++pieces;
    }));
    EXPECT_EQ(read, bytes);
    EXPECT_GT(pieces, 1u);
    EXPECT_FALSE(files.readInPieces((scratch.path() / "missing").string(), [](std::string_view) {}));
}

}  // namespace
}  // namespace platform
