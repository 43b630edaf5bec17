// A run killed after any one file operation, then the machine restarted and
// the update run again: every target is whole at each point (old or new), and
// in the end nothing of the updater is left. The run has a step of each kind:
// a read-only target made normal, a read-only source's copy made writable, and
// a folder made for a file of the second section.
//
// The run is killed as a kill stops it: it runs in a child process (this test
// program again, running only the hidden test below), which ends itself with
// TerminateProcess from inside the file operation, so that no destructor, no
// flush and no pause of the run's own is made after the stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/act/staging_list.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/unit/restart.h"
#include "tests/unit/run_fixture.h"
#include "tests/unit/test_child.h"

namespace {

using vt_test::RunFixture;
using vt_test::ReadFile;
using vt_test::TempDir;
using vt_test::Restart;
using vt_test::Windows98;
using vt_test::WindowsXp;

// The exit code of a child killed at its step; a child whose run ended first
// ends as a test program does, with 0.
constexpr UINT kKilled = 77;
constexpr DWORD kChildWaitMs = 120000;  // far longer than a run of two files takes

// What the child is told, by its environment.
constexpr char kStopAfterVariable[] = "VT_CRASH_STOP_AFTER";
constexpr char kControlVariable[] = "VT_CRASH_CONTROL";
constexpr char kWindowsVariable[] = "VT_CRASH_WINDOWS";
constexpr char kNtVariable[] = "VT_CRASH_NT";
constexpr char kRootVariable[] = "VT_CRASH_ROOT";  // the machine's key below HKEY_CURRENT_USER

int g_operationsLeft = -1;  // killed after this many more operations; -1: never

void KillAfterCount(const char* /*operation*/, const char* /*path*/)
{
    if (g_operationsLeft > 0 && --g_operationsLeft == 0)
        TerminateProcess(GetCurrentProcess(), kKilled);
}

std::string Variable(const char* name)
{
    char value[1024] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Runs the update of ini in a child process killed after stopAfter file
// operations; true when it was killed, false when the run ended first.
bool RunKilledAfter(int stopAfter, const RunFixture& f, const std::string& ini, bool nt)
{
    const long code = vt_test::RunTestChild("CrashChild.DISABLED_RunUntilKilled",
                                            {{kStopAfterVariable, std::to_string(stopAfter)},
                                             {kControlVariable, ini},
                                             {kWindowsVariable, f.windows.Path()},
                                             {kRootVariable, f.RootSubkey()},
                                             {kNtVariable, nt ? "1" : "0"}},
                                            kChildWaitMs);
    EXPECT_TRUE(code == kKilled || code == 0) << "the child failed: exit code " << code;
    return code == kKilled;
}

// The child: runs the update it is told of, and is killed at its step.
TEST(CrashChild, DISABLED_RunUntilKilled)
{
    HKEY root = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, Variable(kRootVariable).c_str(), 0,
                            KEY_ALL_ACCESS, &root));
    vt::CRunEnvironment environment;
    environment.machineRoot = root;
    environment.windowsDir = Variable(kWindowsVariable);
    environment.versionQuery = Variable(kNtVariable) == "1" ? WindowsXp : Windows98;
    g_operationsLeft = std::atoi(Variable(kStopAfterVariable).c_str());
    vt::SetFileOperationObserver(KillAfterCount);
    vt::CUpdateLibrary(environment).SetUpdateFiles(Variable(kControlVariable).c_str(), "t", nullptr);
    vt::SetFileOperationObserver(nullptr);
    RegCloseKey(root);
}

// A target is whole when it holds all of the old bytes or all of the new ones.
void ExpectWhole(const std::string& path, const char* old, const char* now, const std::string& when)
{
    const std::string bytes = ReadFile(path);
    EXPECT_TRUE(bytes == now || (old != nullptr && bytes == old) ||
                (old == nullptr && bytes == "<missing>"))
        << path << " " << when << ": " << bytes;
}

// The names a search for pattern finds, in the order it finds them.
std::vector<std::string> Names(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    vt::CFindHandle find(FindFirstFileA(pattern.c_str(), &data));
    for (bool more = find.IsValid(); more; more = FindNextFileA(find.Get(), &data) != FALSE) {
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
            names.push_back(data.cFileName);
    }
    return names;
}

class CrashTest : public testing::TestWithParam<std::pair<bool, int>> {};

TEST_P(CrashTest, EveryTargetIsWholeAfterAKillAtAnyStep)
{
    const bool nt = GetParam().first;
    const int reboot = GetParam().second;
    const std::string a(100000, 'n');  // big enough that a cut copy shows
    for (int stopAfter = 1;; ++stopAfter) {
        RunFixture f;
        TempDir installed;
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        f.dir.Write("a.dll", a);
        const std::string b = f.dir.Write("b.dll", "new b");
        ASSERT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY));
        f.dir.Write("c.dll", "new c");
        const std::string oldA = installed.Write("a.dll", "old a");
        ASSERT_TRUE(SetFileAttributesA(oldA.c_str(), FILE_ATTRIBUTE_READONLY));
        installed.Write("0_help.txt", "the product's own file");
        const std::string section = "Method=path\r\nAvailableVer=3\r\npath=" + installed.Path();
        const std::string ini = f.dir.Write(
            "u.ini", "[Control]\r\nReboot=" + std::to_string(reboot) + "\r\n[1]\r\n" + section +
                         "\r\nFile=a.dll, b.dll\r\n[2]\r\n" + section + "\\made\r\nFile=c.dll\r\n");
        vt::CRunEnvironment environment = f.Environment();
        environment.versionQuery = nt ? WindowsXp : Windows98;
        const std::string when = "killed after operation " + std::to_string(stopAfter) +
                                 (nt ? ", NT" : ", 9x") + ", Reboot " + std::to_string(reboot);

        const bool stopped = RunKilledAfter(stopAfter, f, ini, nt);

        Restart(f.windows.Path());
        ExpectWhole(installed.File("a.dll"), "old a", a.c_str(), when);
        ExpectWhole(installed.File("b.dll"), nullptr, "new b", when);
        ExpectWhole(installed.File("made\\c.dll"), nullptr, "new c", when);

        // Run again to the end, and restart when the run asks for it.
        int restart = 0;
        EXPECT_EQ(1, vt::CUpdateLibrary(environment).SetUpdateFiles(ini.c_str(), "t", &restart))
            << when;
        if (restart != 0)
            Restart(f.windows.Path());
        EXPECT_EQ(a, ReadFile(installed.File("a.dll"))) << when;
        EXPECT_EQ("new b", ReadFile(installed.File("b.dll"))) << when;
        EXPECT_EQ("new c", ReadFile(installed.File("made\\c.dll"))) << when;

        // What the next run sweeps, it sweeps: nothing of the updater is left.
        vt::CRunContext context;
        vt::MakeRunContext(ini.c_str(), "", environment, context);
        vt::SweepStagingLeftovers(context);
        EXPECT_EQ((std::vector<std::string>{"0_help.txt", "a.dll", "b.dll", "made"}),
                  Names(installed.File("*")))
            << when;
        EXPECT_EQ(std::vector<std::string>{"c.dll"}, Names(installed.File("made\\*"))) << when;
        EXPECT_TRUE(vt::CStagingList(context).Read(context.rules).empty()) << when;
        if (!stopped)
            break;  // the run had fewer operations than stopAfter
        ASSERT_LT(stopAfter, 100) << "the run never ends";
    }
}

INSTANTIATE_TEST_SUITE_P(BothFamiliesBothReboots, CrashTest,
                         testing::Values(std::make_pair(true, 0), std::make_pair(true, 1),
                                         std::make_pair(false, 0), std::make_pair(false, 1)));

} // namespace
