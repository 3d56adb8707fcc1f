#pragma once
// Runs `work(i)` in `count` child processes that all start at the same
// moment, as nodes sharing files do, and waits for them. True when every
// child ran to its end.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

inline bool runAtOnce(int count, const std::function<void(int)>& work) {
    int start[2];
    if (pipe(start) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            char go;
            if (read(start[0], &go, 1) != 1) _exit(1);
            work(i);
            _exit(0);
        }
        children.push_back(child);
    }
    const std::string go(size_t(count), 'g');
    bool allDone = write(start[1], go.data(), go.size()) == ssize_t(go.size());
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        allDone = allDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    close(start[0]);
    close(start[1]);
    return allDone;
}

}  // namespace platform::testing
