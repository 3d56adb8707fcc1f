/*
 * Answers questions about the running process from its environment, /proc and the standard
 * library.
 */
#include "platform/real_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

std::optional<std::string> RealEnvironment::get(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    // An unset variable gives nullopt; one set to nothing gives an empty string.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string RealEnvironment::programPath() const {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An unreadable link gives an empty path instead of an exception.
    return ec ? std::string() : self.string();
}

std::string RealEnvironment::temporaryFolder() const {
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec).string();
}

long RealEnvironment::processId() const { return long(getpid()); }

}  // namespace platform
