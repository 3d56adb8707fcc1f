#pragma once
// Tests that write files run in a fresh directory of their own, made the
// current directory for as long as the test runs, with the environment
// variables they change put back afterwards, so that nothing reaches the
// source tree or another test.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::testing {

class ScratchDirectory {
public:
    ScratchDirectory() : ScratchDirectory(Unentered{}) {
        entered_ = true;
        std::filesystem::current_path(path_);
    }
    // A directory that the test names by its full path, the current one left
    // as it is: for tests whose child processes share real files, and that
    // must not move the whole test process into another folder.
    struct Unentered {};
    explicit ScratchDirectory(Unentered) : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvex-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path_ = pattern;
    }
    ~ScratchDirectory() {
        for (const auto& [name, value] : savedEnvironment_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        if (entered_) std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string path(const std::string& name) const { return (path_ / name).string(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    // Writes `lines`, each ended by CR LF, as a BBS would; gives the path.
    std::string writeLines(const std::string& name, const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write(name, text);
        return path(name);
    }
    // A fixture tree copied in, made writable, so that the original stays
    // as the BBS wrote it.
    void copyIn(const std::string& from, const std::string& name) const {
        namespace fs = std::filesystem;
        fs::copy(from, path_ / name, fs::copy_options::recursive);
        fs::permissions(path_ / name, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(path_ / name))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        return found;
    }

    // Sets (or, with nothing, unsets) a variable until the test ends.
    void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
        if (!savedEnvironment_.count(name)) {
            const char* old = std::getenv(name.c_str());
            savedEnvironment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
    bool entered_ = false;
};

// The lines of a CR LF text, without their line ends.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace platform::testing
