// Every drop-file reader on the node a real BBS set up for it, beside the
// least any reader must do: read the same file's bytes. A reader is found
// by the name its node's configuration gives, so every fixture node counts.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dropfiles/common.h"
#include "platform/fake/fake_platform.h"
#include "platform/paths.h"
#include "session/door.h"
#include "session/text.h"

namespace {

namespace fs = std::filesystem;

struct FixtureNode {
    fs::path drive;        // what C: stands for
    std::string dropFile;  // as the configuration names it
};

FixtureNode nodeOf(const fs::path& folder) {
    std::ifstream config(folder / "door.cfg");
    std::string first;
    std::getline(config, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return {folder / "input", vantry::upperCased(first)};
}

void readWithTheDoor(benchmark::State& state, FixtureNode node) {
    setenv("DRIVE_C", node.drive.c_str(), 1);
    platform::FakePlatformOnRealFiles fake;
    vantry::Door door(fake.services);
    for (auto _ : state) {
        door.session = vantry::Session{};
        door.session.dropFilePath = node.dropFile;
        if (!dropfiles::readDropFile(door)) state.SkipWithError("no reader for this name");
        benchmark::DoNotOptimize(door.session.userName);
    }
}

void readTheBytesAlone(benchmark::State& state, FixtureNode node) {
    setenv("DRIVE_C", node.drive.c_str(), 1);
    const std::string path = platform::resolvePath(node.dropFile);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        benchmark::DoNotOptimize(bytes);
    }
}

bool registerEveryNode() {
    const fs::path root = fs::path(TOLVEX_FIXTURES_DIR) / "real-bbs";
    if (!fs::exists(root)) return false;
    for (const auto& format : fs::directory_iterator(root)) {
        if (!format.is_directory()) continue;
        for (const auto& folder : fs::directory_iterator(format.path())) {
            if (!fs::exists(folder.path() / "door.cfg")) continue;
            const FixtureNode node = nodeOf(folder.path());
            const std::string name = format.path().filename().string() + "/" + folder.path().filename().string();
            benchmark::RegisterBenchmark(("BM_DropFileReader/" + name).c_str(), readWithTheDoor, node);
            benchmark::RegisterBenchmark(("BM_DropFileBytesAlone/" + name).c_str(), readTheBytesAlone, node);
        }
    }
    return true;
}

const bool registered = registerEveryNode();

}  // namespace
