#pragma once
// Everything the door reaches of the operating system, in one place. The
// entry builds the real set; tests build fakes (platform/fake).
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_services.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/line.h"
#include "platform/runner.h"
#include "platform/waiter.h"

namespace platform {

struct Services {
    Clock& clock;
    Line& line;
    Console& console;
    DosServices& dos;
    Runner& runner;
    Waiter& waiter;
    FileSystem& files;
    Environment& environment;
};

}  // namespace platform
