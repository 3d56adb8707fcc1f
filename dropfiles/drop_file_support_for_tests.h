#pragma once
// What the text drop-file tests share: a real BBS's node copied in with
// drive C: pointing at it, and the failure code an operation raises.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "dropfiles/session_names.h"
#include "platform/failure.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/scratch_directory.h"
#include "session/door.h"
#include "session/session.h"

namespace dropfiles::testing {

// Copies the fixture folder's input/ into the scratch directory as "input"
// and makes it drive C:, as the BBS's own paths expect.
inline void useRealBbsNode(platform::testing::ScratchDirectory& dir, const std::string& fixture) {
    dir.copyIn(std::string(TOLVEX_FIXTURES_DIR "/real-bbs/") + fixture + "/input", "input");
    dir.setEnvironment("DRIVE_C", dir.path("input"));
}

// A fixture folder planted in the in-memory files as `name`; the fixture is
// only read.
inline void plantFolder(platform::FakeFileSystem& files, const std::string& from, const std::string& name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        const std::string path = name + "/" + std::filesystem::relative(entry.path(), from).generic_string();
        if (entry.is_directory()) {
            files.folders.insert(path);
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.write(path, bytes.str());
    }
}

// The same node planted in the in-memory files as "input", with drive C:
// pointing there.
inline void useRealBbsNode(platform::FakeFileSystem& files, const std::string& fixture) {
    plantFolder(files, std::string(TOLVEX_FIXTURES_DIR "/real-bbs/") + fixture + "/input", "input");
    files.drives['C'] = "input";
}

// One text drop file of the given name on the in-memory files, and a door
// on the fake platform (ten o'clock on 20 December 2026) to read and write
// it; other doors of a test share the files through
// FakePlatform{fake.files, fake.environment}.
struct TextDropFileTest : ::testing::Test {
    explicit TextDropFileTest(std::string fileName) : name(std::move(fileName)) {}

    platform::FakePlatform fake;
    platform::FakeFileSystem& dir = fake.files;
    Door door{fake.services};
    std::string name;

    void place(const std::vector<std::string>& lines) { door.session.dropFilePath = dir.writeLines(name, lines); }
    std::vector<std::string> written() { return platform::testing::splitLines(dir.read(name)); }
};

// A real BBS's node on real folders, where users meet the door: the scratch
// directory and a door on the machine's files.
struct RealNodeTest : ::testing::Test {
    platform::testing::ScratchDirectory dir;
    platform::FakePlatformOnRealFiles fake;
    Door door{fake.services};
};

// The failure code that `operation` raised, 0 when it raised none.
inline int16_t failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const platform::Failure& failure) {
        return failure.code;
    }
    return 0;
}

// The text of lines each ended by CR LF, as the writers give them.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A session field read as text (numbers in plain decimal), so that one table
// of cases can check fields of every type.
using FieldReading = std::function<std::string(const Session&)>;
template <typename Member>
FieldReading fieldOf(Member member) {
    return [member](const Session& s) {
        if constexpr (std::is_same_v<std::decay_t<decltype(s.*member)>, std::string>) {
            return s.*member;
        } else if constexpr (std::is_enum_v<std::decay_t<decltype(s.*member)>>) {
            return std::to_string(int(s.*member));
        } else {
            return std::to_string(s.*member);
        }
    };
}

// One session field as a table of cases expects it: named for the failure
// message, read as text, and the text it must hold.
struct FieldCase {
    std::string field;
    FieldReading value;
    std::string expected;
};

// Checks the session against every case of the table; each failure names
// its field.
inline void expectFields(const Session& s, std::span<const FieldCase> cases) {
    for (const FieldCase& c : cases) EXPECT_EQ(c.value(s), c.expected) << c.field;
}

// A field that a line of a text drop file fills: it holds the line as it
// stands in the file, unless the case gives what the reader made of it.
struct LineCase {
    size_t line;  // from 1
    FieldReading value;
    std::optional<std::string> expected = std::nullopt;
};

// The table of a format's lines checked against the file it was read from;
// each failure names its line.
inline void expectLineFields(const Session& s, const std::vector<std::string>& file,
                             std::span<const LineCase> cases) {
    std::vector<FieldCase> fields;
    for (const LineCase& c : cases) {
        fields.push_back({"line " + std::to_string(c.line), c.value, c.expected.value_or(file.at(c.line - 1))});
    }
    expectFields(s, fields);
}

}  // namespace dropfiles::testing
