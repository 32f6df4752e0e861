// Writes the system refuses, for the tests of the writers that must report
// them. Each check runs in a child process of its own, which hands its text
// back:
//   WithFileSizeLimit  no file may grow past the limit (RLIMIT_FSIZE, with
//                      SIGXFSZ ignored, so a write past it fails with EFBIG
//                      instead of ending the process);
//   OnFullTmpfs        run as root, a tmpfs of kTmpfsSize bytes is mounted
//                      over the directory, in a mount namespace of the
//                      child's own, and filled up to `room` bytes: writes
//                      past those fail with ENOSPC, as on a full device.
#pragma once

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "Support/ChildProcess.h"

// The text a child returns when it could not set up the failure.
constexpr char kNoFailingDevice[] = "no failing device";

inline std::string WithFileSizeLimit(std::uint64_t limit, std::function<std::string()> const& check)
{
    return RunInChild([&] {
        struct rlimit r;
        if (getrlimit(RLIMIT_FSIZE, &r) != 0)
            return std::string(kNoFailingDevice);
        r.rlim_cur = static_cast<rlim_t>(limit);
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &r) != 0)
            return std::string(kNoFailingDevice);
        return check();
    });
}

constexpr std::uint64_t kTmpfsSize = 64 * 1024;

// kNoFailingDevice when not run as root, or when the tmpfs cannot be made.
inline std::string OnFullTmpfs(std::string const& directory, std::uint64_t room,
                               std::function<std::string()> const& check)
{
    if (geteuid() != 0)
        return kNoFailingDevice;
    return RunInChild([&] {
        std::string const options = "size=" + std::to_string(kTmpfsSize);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return std::string(kNoFailingDevice);
        // The filler takes all but `room` bytes (tmpfs counts whole pages).
        std::FILE* const filler = std::fopen((directory + "/filler").c_str(), "wb");
        if (filler == nullptr)
            return std::string(kNoFailingDevice);
        std::string const block(kTmpfsSize - room, 'f');
        bool const filled = std::fwrite(block.data(), 1, block.size(), filler) == block.size();
        if (std::fclose(filler) != 0 || !filled)
            return std::string(kNoFailingDevice);
        return check();
    });
}

// Skips the test when the child could not set up the failure.
#define SKIP_WITHOUT_FAILING_DEVICE(text)                                                   \
    do {                                                                                    \
        if ((text) == kNoFailingDevice)                                                     \
            GTEST_SKIP() << "a full device needs root and a mount namespace";               \
    } while (false)
