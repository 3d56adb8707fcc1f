#pragma once
// The process's environment as the door reads it: the variables the BBS and
// the sysop set, and the facts about the running program that come with it.
#include <optional>
#include <string>

namespace platform {

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value; nothing when it is not set.
    virtual std::optional<std::string> get(const std::string& name) const = 0;
    // The path of the running program; empty when it cannot be told.
    virtual std::string programPath() const = 0;
    // The folder for temporary files (TMPDIR and its kin, else /tmp); empty
    // when that is no folder.
    virtual std::string temporaryFolder() const = 0;
    // The running program's process id, which tells one node's log lines
    // from another's.
    virtual long processId() const = 0;
};

// The variable's value, empty when it is not set.
inline std::string valueOr(const Environment& environment, const std::string& name) {
    return environment.get(name).value_or("");
}

}  // namespace platform
