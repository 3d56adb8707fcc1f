// Each drop-file reader on the node a real BBS set up for it, beside the
// least any reader must do: read the bytes of the files the BBS left for the
// door. The reader runs in this process, on a fake line and console, so that
// only its own work is counted.
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "bench/system/measures.h"
#include "dropfiles/common.h"
#include "platform/fake/fake_platform.h"
#include "session/door.h"
#include "session/text.h"

namespace bench {

namespace {

constexpr int batches = 15;
constexpr int readsPerBatch = 200;

// The median time of one call of `work`, in nanoseconds.
template <typename Work>
double medianNs(Work work) {
    std::vector<double> sample;
    for (int b = 0; b < batches; ++b) {
        const int64_t start = nowNs();
        for (int i = 0; i < readsPerBatch; ++i) work();
        sample.push_back(double(nowNs() - start) / readsPerBatch);
    }
    return percentile(sample, 0.5);
}

std::string dropFileNamed(const fs::path& node) {
    std::ifstream config(node / "door.cfg");
    std::string first;
    std::getline(config, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return vantry::upperCased(first);
}

// Every file the BBS left for the door; a caller log is written at the end,
// never read.
std::vector<fs::path> filesLeftFor(const fs::path& node) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(node / "input")) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind("CALLER", 0) != 0) {
            files.push_back(entry.path());
        }
    }
    return files;
}

struct Ratio {
    double ratio = 0;
    double readerNs = 0;
    double bytesNs = 0;
    std::string node;
    bool otherCase = false;  // the file's name is not as the BBS's configuration spells it
};

// Whether C:\X\NAME names a file that exists under exactly that spelling.
bool spelledAsNamed(const fs::path& node, const std::string& dropFile) {
    std::string relative = dropFile.size() > 3 && dropFile[1] == ':' ? dropFile.substr(3) : dropFile;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return fs::exists(node / "input" / relative);
}

Ratio measureNode(const fs::path& node) {
    setenv("DRIVE_C", (node / "input").c_str(), 1);
    platform::FakePlatformOnRealFiles fake;
    vantry::Door door(fake.services);
    const std::string dropFile = dropFileNamed(node);
    const double readerNs = medianNs([&] {
        door.session = vantry::Session{};
        door.session.dropFilePath = dropFile;
        if (!dropfiles::readDropFile(door)) throw std::runtime_error("no reader for " + dropFile);
    });
    const std::vector<fs::path> files = filesLeftFor(node);
    size_t sink = 0;
    const double bytesNs = medianNs([&] {
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            sink += bytes.size();
        }
    });
    if (sink == 0) throw std::runtime_error("no bytes in " + node.string());
    return {readerNs / bytesNs, readerNs, bytesNs, node.filename().string(), !spelledAsNamed(node, dropFile)};
}

}  // namespace

void measureReaders(const Setup& setup, Table& table) {
    std::map<std::string, Ratio> worst;  // per format, its slowest node
    for (const auto& format : fs::directory_iterator(setup.fixtures)) {
        if (!format.is_directory()) continue;
        for (const auto& node : fs::directory_iterator(format.path())) {
            if (!fs::exists(node.path() / "door.cfg")) continue;
            const Ratio r = measureNode(node.path());
            Ratio& w = worst[format.path().filename().string()];
            if (r.ratio > w.ratio) w = r;
        }
    }
    unsetenv("DRIVE_C");
    for (const auto& [format, r] : worst) {
        Figure f("5 drop-file reader, " + format + " (" + r.node + ")", fixed(r.readerNs / 1000, 1) + " us",
                 "its files' bytes alone " + fixed(r.bytesNs / 1000, 1) + " us", fixed(r.ratio, 1) + "x its bytes",
                 "<= 5x its bytes", r.ratio <= 5);
        if (!f.met) {
            f.reason = r.otherCase ? "the file's name is in another letter case, so its folder is listed to find it"
                                   : "the reader does more than read its bytes";
            f.reason += " (noisy on a loaded machine)";
        }
        table.add(f);
    }
}

}  // namespace bench
