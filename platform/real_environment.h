#pragma once
// The environment the process was started with.
#include "platform/environment.h"

namespace platform {

class RealEnvironment : public Environment {
public:
    std::optional<std::string> get(const std::string& name) const override;
    std::string programPath() const override;
    std::string temporaryFolder() const override;
    long processId() const override;
};

}  // namespace platform
