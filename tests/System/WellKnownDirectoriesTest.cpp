// The well-known directories: the working directory against getcwd, the
// module against readlink(1), the HOME-based directories for every kind of
// HOME, and the machine-wide application-data directory inside a private
// root (the machine's own "/" is never touched).
#include "System/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "Support/ChildProcess.h"
#include "Support/Command.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/RealTool.h"
#include "Support/TempDir.h"
#include "Support/WorkingDirectory.h"
#include "System/PathSupport.h"

namespace {

using System::FileSystem;
using System::Path;

FileSystem& fs()
{
    return FileSystem::getInstance();
}

std::string CurrentDirectory()
{
    char* const cwd = getcwd(nullptr, 0);
    std::string const text = cwd != nullptr ? cwd : "";
    std::free(cwd);
    return text;
}

TEST(WellKnownDirectories, WorkingDirectory)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
    WorkingDirectory here(dir.Path());
    EXPECT_EQ(fs().getWorkingDirectory().toString().str(), CurrentDirectory());
    fs().setWorkingDirectory(Path(dir.File("sub").c_str()));
    EXPECT_EQ(CurrentDirectory(), dir.File("sub"));
    EXPECT_EQ(fs().getWorkingDirectory().toString().str(), dir.File("sub"));

    LangThrown const missing = CatchLang([&] { fs().setWorkingDirectory(Path(dir.File("absent").c_str())); });
    EXPECT_TRUE(missing.Is<Lang::Exception>());
    EXPECT_EQ(missing.what, "Failed to change CWD to \"" + dir.File("absent") + "\"");
    EXPECT_EQ(missing.where, "System/FileSystem(136) : setWorkingDirectory");
    EXPECT_EQ(CurrentDirectory(), dir.File("sub"));
}

TEST(WellKnownDirectories, ModuleAgainstReadlink)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/readlink") || IsExecutable("/bin/readlink"), "readlink");
    CommandResult const link = RunCommand("readlink /proc/" + std::to_string(getpid()) + "/exe");
    ASSERT_EQ(link.status, 0);
    std::string const executable = link.output.substr(0, link.output.size() - 1);
    // Under qemu-user an outside process sees the emulator as our executable;
    // only the emulated process itself is shown the program's own path.
    if (executable.find("/qemu-") != std::string::npos)
        GTEST_SKIP() << "the outside readlink sees the emulator " << executable;
    std::string const name = fs().getModuleFileName().toString().str();
    std::string const directory = fs().getModulePath().toString().str();
    EXPECT_EQ(name, "test_system_filesystem");
    EXPECT_EQ(directory + "/" + name, executable);
}

TEST(WellKnownDirectories, FromHome)
{
    struct Case
    {
        std::optional<std::string> home;
        std::string expectHome, docs, appData; // "!" for the exception
    };
    Case const cases[] = {
        // HOME          home       documents            application data
        {"/home/u",      "/home/u", "/home/u/Documents", "/home/u/.config"},
        {"/home/u/",     "/home/u", "/home/u/Documents", "/home/u/.config"},
        {"/",            "/",       "/Documents",        "/.config"},
        {"",             "",        "Documents",         ".config"},
        {std::nullopt,   "!",       "!",                 "!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.home.value_or("(unset)"));
        HomeGuard guard(c.home);
        auto text = [](std::function<Path()> const& get) {
            std::string result;
            LangThrown const thrown = CatchLang([&] { result = get().toString().str(); });
            if (thrown.type == nullptr)
                return result;
            EXPECT_EQ(thrown.what, "Could not get application data directory");
            EXPECT_EQ(thrown.where, "System/FileSystem(152) : getUserHomeDirectory");
            return std::string("!");
        };
        EXPECT_EQ(text([] { return fs().getUserHomeDirectory(); }), c.expectHome);
        EXPECT_EQ(text([] { return fs().getUserDocsDirectory(); }), c.docs);
        EXPECT_EQ(text([] { return fs().getUserAppDataDirectory(); }), c.appData);
    }
}

// Runs the check in a child whose "/" is the given directory, inside a mount
// namespace of its own (and a user namespace when not run as root); a
// read-only root is a read-only bind mount of the directory there. Returns
// the check's text, or "no private root" when the child cannot be set up.
std::string InPrivateRoot(std::string const& root, bool readOnly, std::function<std::string()> const& check)
{
    return RunInChild([&] {
        int const flags = CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
        bool ready = unshare(flags) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (ready && readOnly)
            ready = mount(root.c_str(), root.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                    mount(nullptr, root.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (ready && chroot(root.c_str()) == 0 && chdir("/") == 0)
            return check();
        return std::string("no private root");
    });
}

std::string AllUsersAppData()
{
    LangThrown const thrown = CatchLang([] {
        if (fs().getAllUsersAppDataDirectory().toString().str() != "/.config")
            throw Lang::Exception("another path");
    });
    return thrown.type == nullptr ? "/.config" : thrown.what;
}

TEST(WellKnownDirectories, AllUsersAppDataInAPrivateRoot)
{
    TempDir missing, file, readOnly;
    std::string const made = InPrivateRoot(missing.Path(), false, AllUsersAppData);
    REQUIRE_TOOL(made != "no private root", "a private mount namespace");
    EXPECT_EQ(made, "/.config");
    EXPECT_EQ(Describe(missing.File(".config")), "dir");
    mode_t const mask = umask(0);
    umask(mask);
    struct stat status;
    ASSERT_EQ(stat(missing.File(".config").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755 & ~mask);

    // There already, as a directory or as a file: nothing is made.
    EXPECT_EQ(InPrivateRoot(missing.Path(), false, AllUsersAppData), "/.config");
    ASSERT_TRUE(PutFile(file.File(".config"), "a file"));
    EXPECT_EQ(InPrivateRoot(file.Path(), false, AllUsersAppData), "/.config");
    EXPECT_EQ(Describe(file.File(".config")), "'a file'");

    EXPECT_EQ(InPrivateRoot(readOnly.Path(), true, AllUsersAppData), "Could not create directory \"/.config\"");
    EXPECT_EQ(Describe(readOnly.File(".config")), "missing");
}

} // namespace
