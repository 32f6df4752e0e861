// Checks of file permissions, which mean nothing to root. Run as root, the
// check runs in a child process that has dropped to the user and group
// nobody (what setpriv --reuid=nobody --regid=nogroup --clear-groups does);
// run as anyone else, it runs in the test's own process. The check returns
// a text that the test compares; the child hands it back through a pipe.
//
// Everything the check touches must be reachable by nobody: hand its
// directory to ShareWithNobody first and let the check make the rest.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

constexpr uid_t kNobodyUser = 65534;
constexpr gid_t kNobodyGroup = 65534;

// Makes the directory nobody's and the way to it passable (run as root);
// does nothing for anyone else.
inline void ShareWithNobody(const std::string& directory)
{
    if (geteuid() != 0)
        return;
    for (std::string::size_type slash = directory.find('/', 1); slash != std::string::npos;
         slash = directory.find('/', slash + 1)) {
        struct stat status;
        std::string const above = directory.substr(0, slash);
        if (stat(above.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) == 0)
            chmod(above.c_str(), status.st_mode | S_IXOTH);
    }
    ASSERT_EQ(chown(directory.c_str(), kNobodyUser, kNobodyGroup), 0);
}

// The check's text; "child failed" when the child could not drop its
// privileges or did not finish.
inline std::string RunUnprivileged(const std::function<std::string()>& check)
{
    if (geteuid() != 0)
        return check();
    int fds[2];
    if (pipe(fds) != 0)
        return "child failed";
    pid_t const child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string result = "child failed";
        if (setgroups(0, nullptr) == 0 && setresgid(kNobodyGroup, kNobodyGroup, kNobodyGroup) == 0 &&
            setresuid(kNobodyUser, kNobodyUser, kNobodyUser) == 0 && geteuid() == kNobodyUser)
            result = check();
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
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return result;
}
