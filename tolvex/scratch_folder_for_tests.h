/*
 * Gives a test a temporary current directory and environment changes that are undone when the
 * object goes. Both belong to the whole process, so two such objects may be nested but must not
 * overlap in any other way, nor be used from parallel threads.
 */
#pragma once
// Door tests run in a fresh folder of their own, made the current directory
// for as long as the test runs, with the environment they change put back.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace tolvex::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvex-test-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a buffer that may be changed.
        path_ = ::mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        for (const auto& [name, value] : savedEnvironment_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // The process leaves the folder before it is deleted, or its current directory would no
        // longer exist.
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::string read(const std::string& name) const {
        // Binary mode keeps "\r\n" as written. A missing file reads as an empty text, so use
        // exists() to tell the two apart.
        std::ifstream in(path_ / name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void write(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

    // Sets (or, with nothing, unsets) a variable until the test ends.
    void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
        // Only the first change saves the old value: a variable set from x to y and then to z goes
        // back to x.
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
    std::filesystem::path path_;
    std::filesystem::path previous_;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

}  // namespace tolvex::testing
