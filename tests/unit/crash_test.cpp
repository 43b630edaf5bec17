// A run stopped after any one file operation, as by a kill or a power loss,
// then the machine restarted and the update run again: every target is whole
// at each point (old or new), and in the end nothing of the updater is left.
#include <gtest/gtest.h>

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

namespace {

using vt_test::RunFixture;
using vt_test::ReadFile;
using vt_test::TempDir;
using vt_test::Restart;
using vt_test::Windows98;
using vt_test::WindowsXp;

struct Stop {};
int g_operationsLeft = -1;  // stop after this many more operations; -1: never

void StopAfterCount(const char* /*operation*/, const char* /*path*/)
{
    if (g_operationsLeft > 0 && --g_operationsLeft == 0)
        throw Stop();
}

// A target is whole when it holds all of the old bytes or all of the new ones.
void ExpectWhole(const std::string& path, const char* old, const char* now, const std::string& when)
{
    const std::string bytes = ReadFile(path);
    EXPECT_TRUE(bytes == now || (old != nullptr && bytes == old) ||
                (old == nullptr && bytes == "<missing>"))
        << path << " " << when << ": " << bytes;
}

class CrashTest : public testing::TestWithParam<std::pair<bool, int>> {
protected:
    void TearDown() override
    {
        vt::SetFileOperationObserver(nullptr);
        g_operationsLeft = -1;
    }
};

TEST_P(CrashTest, EveryTargetIsWholeAfterAStopAtAnyStep)
{
    const bool nt = GetParam().first;
    const int reboot = GetParam().second;
    const std::string a(100000, 'n');  // big enough that a cut copy shows
    for (int stopAfter = 1;; ++stopAfter) {
        RunFixture f;
        TempDir installed;
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        f.dir.Write("a.dll", a);
        f.dir.Write("b.dll", "new b");
        installed.Write("a.dll", "old a");
        installed.Write("0_help.txt", "the product's own file");
        const std::string ini = f.dir.Write(
            "u.ini", "[Control]\r\nReboot=" + std::to_string(reboot) + "\r\n[1]\r\nMethod=path\r\npath=" +
                         installed.Path() + "\r\nAvailableVer=3\r\nFile=a.dll, b.dll\r\n");
        vt::CRunEnvironment environment = f.Environment();
        environment.versionQuery = nt ? WindowsXp : Windows98;
        const std::string when = "stopped after operation " + std::to_string(stopAfter) +
                                 (nt ? ", NT" : ", 9x") + ", Reboot " + std::to_string(reboot);

        vt::SetFileOperationObserver(StopAfterCount);
        g_operationsLeft = stopAfter;
        bool stopped = false;
        try {
            vt::CUpdateLibrary(environment).SetUpdateFiles(ini.c_str(), "t", nullptr);
        } catch (const Stop&) {
            stopped = true;
        }
        vt::SetFileOperationObserver(nullptr);
        g_operationsLeft = -1;

        Restart(f.windows.Path());
        ExpectWhole(installed.File("a.dll"), "old a", a.c_str(), when);
        ExpectWhole(installed.File("b.dll"), nullptr, "new b", when);

        // Run again to the end, and restart when the run asks for it.
        int restart = 0;
        EXPECT_EQ(1, vt::CUpdateLibrary(environment).SetUpdateFiles(ini.c_str(), "t", &restart))
            << when;
        if (restart != 0)
            Restart(f.windows.Path());
        EXPECT_EQ(a, ReadFile(installed.File("a.dll"))) << when;
        EXPECT_EQ("new b", ReadFile(installed.File("b.dll"))) << when;

        // What the next run sweeps, it sweeps: nothing of the updater is left.
        vt::CRunContext context;
        vt::MakeRunContext(ini.c_str(), "", environment, context);
        vt::SweepStagingLeftovers(context);
        std::vector<std::string> left;
        WIN32_FIND_DATAA data;
        vt::CFindHandle find(FindFirstFileA(installed.File("*").c_str(), &data));
        for (bool more = find.IsValid(); more; more = FindNextFileA(find.Get(), &data) != FALSE) {
            if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
                left.push_back(data.cFileName);
        }
        EXPECT_EQ((std::vector<std::string>{"0_help.txt", "a.dll", "b.dll"}), left) << when;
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
