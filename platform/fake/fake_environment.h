#pragma once
// An environment of its own for each test: variables in a map, so that tests
// that set them can run side by side in one process.
#include <map>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace platform {

class FakeEnvironment : public Environment {
public:
    std::map<std::string, std::string> variables;
    std::string program = "/opt/tolvex/bin/tolvex";
    std::string temporary = "/tmp";
    long process = 4711;  // no real process's id, so that a test sees where an id comes from

    // Sets (or, with nothing, unsets) a variable.
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }

    std::optional<std::string> get(const std::string& name) const override {
        const auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }
    std::string programPath() const override { return program; }
    std::string temporaryFolder() const override { return temporary; }
    long processId() const override { return process; }
};

}  // namespace platform
