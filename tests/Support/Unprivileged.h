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

#include "Support/ChildProcess.h"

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
    return RunInChild([&] {
        if (setgroups(0, nullptr) == 0 && setresgid(kNobodyGroup, kNobodyGroup, kNobodyGroup) == 0 &&
            setresuid(kNobodyUser, kNobodyUser, kNobodyUser) == 0 && geteuid() == kNobodyUser)
            return check();
        return std::string("child failed");
    });
}
