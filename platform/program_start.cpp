/*
 * Builds a child's argument list, environment, signal state and descriptor moves, starts it with
 * posix_spawnp and turns its end into one number. The lists are made as strings first and then as
 * arrays of pointers into those strings, so the strings have to live until the spawn call returns.
 * A second try through the shell uses the same setup and environment as the first. runProgram
 * joins starting and waiting; a caller of startProgram alone has the child to wait for itself.
 */
#include "platform/program_start.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// The door ignores SIGPIPE and may catch others; lrzsz relies on SIGPIPE to
// notice a vanished peer on a socket.
constexpr int signalsToDefault[] = {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU};

// With A=1 and B=2 in the parent and the changes {A: none, C: "3"}, the result is B=2, C=3. The
// parent's environ is read and not altered.
std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes) replaced = replaced || change.first == name;
        if (!replaced) entries.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value) entries.push_back(name + "=" + *value);
    }
    return entries;
}

// The pointers lead into the strings' own buffers: changing or destroying `words` afterwards
// leaves them dangling. The closing null is how the spawn calls find the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// posix_spawn's attribute and file-action objects, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

// The file execvp would run for `program`: itself when it holds a slash,
// else the first executable of that name on PATH.
std::string programFile(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/bin:/usr/bin";
    // An empty part of PATH means the current folder: "/a::/b" tries /a, then ".", then /b. The
    // `<=` lets a colon at the very end count as such an empty part too.
    for (size_t at = 0; at <= folders.size();) {
        const size_t end = std::min(folders.find(':', at), folders.size());
        const std::string folder = end > at ? folders.substr(at, end - at) : ".";
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return program;
}

}  // namespace

Started startProgram(const ProgramStart& start) {
    // An empty list would leave args[0] null, so it is answered here as a program that was not
    // found.
    if (start.argv.empty() || start.argv[0].empty()) return {-1, ENOENT};
    std::vector<std::string> argv = start.argv;
    std::vector<std::string> environment = environmentWith(start.environment);
    const std::vector<char*> args = pointersTo(argv);
    const std::vector<char*> envp = pointersTo(environment);

    SpawnSetup setup;
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : signalsToDefault) sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    // An ignored or blocked signal stays so across an exec. posix_spawn disregards the two sets
    // stored above unless these flags are given.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The child carries out the actions in the order they are added. With the move {5, 1} and 5 in
    // `closed`, descriptor 5 must still be open when it is copied to 1.
    for (const auto& [from, to] : start.descriptors) posix_spawn_file_actions_adddup2(&setup.actions, from, to);
    for (int fd : start.closed) posix_spawn_file_actions_addclose(&setup.actions, fd);
    if (!start.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, start.workingFolder.c_str());
    }
    Started started;
    int error = posix_spawnp(&started.child, args[0], &setup.actions, &setup.attributes, args.data(), envp.data());
    if (error == ENOEXEC) {
        // A script without a "#!" line: the shell runs it, as execvp and
        // DOS's command interpreter both would.
        std::vector<std::string> shellWords = {"/bin/sh", programFile(start.argv[0])};
        // The words after argv[0] follow the script's path: {"driver", "rz"} becomes /bin/sh, the
        // path found for driver, rz.
        shellWords.insert(shellWords.end(), start.argv.begin() + 1, start.argv.end());
        const std::vector<char*> shellArgs = pointersTo(shellWords);
        error = posix_spawn(&started.child, "/bin/sh", &setup.actions, &setup.attributes, shellArgs.data(),
                            envp.data());
    }
    if (error != 0) return {-1, error};
    return started;
}

int waitForProgram(pid_t child) {
    int status = 0;
    // A signal caught by the parent can interrupt the wait while the child still runs, so EINTR
    // waits again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return cannotStartStatus;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return cannotStartStatus;
}

int runProgram(const ProgramStart& start) {
    const Started started = startProgram(start);
    // The check comes first because waitpid takes -1 to mean any child, and would collect one that
    // belongs to another caller.
    return started.child < 0 ? cannotStartStatus : waitForProgram(started.child);
}

}  // namespace platform
