#pragma once
// What the PCBoard format tests share: a real PCBoard node copied in, byte
// patches of its binary records, and little-endian words as they appear in
// a record.
#include <cstdint>
#include <string>

#include "dropfiles/drop_file_support_for_tests.h"
#include "dropfiles/session_names.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/scratch_directory.h"

namespace dropfiles::testing {

inline std::string word(int value) { return {char(value & 0xff), char((value >> 8) & 0xff)}; }
inline std::string longWord(int32_t value) {
    const uint32_t v = uint32_t(value);
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// Changes to a node's files, on the in-memory files or on real folders.
template <typename Files>
struct PcboardFiles {
    // `bytes` written over the file from `offset` on.
    static void patch(Files& dir, const std::string& name, size_t offset, const std::string& bytes) {
        std::string content = dir.read(name);
        content.replace(offset, bytes.size(), bytes);
        dir.write(name, content);
    }
    // Line `number` (1-based) of a text file replaced.
    static void replaceLine(Files& dir, const std::string& name, size_t number, const std::string& line) {
        auto lines = platform::testing::splitLines(dir.read(name));
        lines.at(number - 1) = line;
        dir.write(name, crlf(lines));
    }
};

// One PCBoard node as the BBS left it, on drive C: in the in-memory files,
// with no PCBDAT.
struct PcboardNode {
    platform::FakePlatform fake;
    platform::FakeFileSystem& dir = fake.files;
    Door door{fake.services};

    PcboardNode(const std::string& fixture, const std::string& dropFile) {
        useRealBbsNode(dir, fixture);
        door.session.dropFilePath = dropFile;
    }

    void patch(const std::string& name, size_t offset, const std::string& bytes) {
        PcboardFiles<platform::FakeFileSystem>::patch(dir, name, offset, bytes);
    }
    void replaceLine(const std::string& name, size_t number, const std::string& line) {
        PcboardFiles<platform::FakeFileSystem>::replaceLine(dir, name, number, line);
    }
};

// The same node on real folders, where users meet the door.
struct RealPcboardNode {
    platform::testing::ScratchDirectory dir;
    platform::FakePlatformOnRealFiles fake;
    Door door{fake.services};

    RealPcboardNode(const std::string& fixture, const std::string& dropFile) {
        useRealBbsNode(dir, fixture);
        dir.setEnvironment("PCBDAT", std::nullopt);
        door.session.dropFilePath = dropFile;
    }

    void patch(const std::string& name, size_t offset, const std::string& bytes) {
        PcboardFiles<platform::testing::ScratchDirectory>::patch(dir, name, offset, bytes);
    }
    void replaceLine(const std::string& name, size_t number, const std::string& line) {
        PcboardFiles<platform::testing::ScratchDirectory>::replaceLine(dir, name, number, line);
    }
};

}  // namespace dropfiles::testing
