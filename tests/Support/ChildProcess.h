// A check run in a child process of its own, for checks that change what
// belongs to the whole process (its user, its root, its namespaces). The
// child hands its text back through a pipe.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// The text the child returns; "child failed" when it did not finish.
inline std::string RunInChild(const std::function<std::string()>& child)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "child failed";
    pid_t const pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string const result = child();
        ssize_t const written = write(fds[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string result;
    char chunk[512];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, static_cast<std::string::size_type>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return result;
}
