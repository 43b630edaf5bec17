#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/update_run.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt::SectionOutcome;
using vt_test::TempDir;

// The entry loop of the whole library on the test's own machine (a scratch
// registry with one installed product), each section's outcome chosen by its
// keys, so that the loop, the result and the restart flag are tested apart from
// what the checks and the actions look at. The run record, kept beside each
// control file, tells which sections a run read.
class EntryLoopRun {
public:
    explicit EntryLoopRun(UINT codePage = CP_ACP) : m_library(Environment(m_machine, codePage)) {}

    int SetUpdateFiles(const char* path, const char* title, int* restartOut)
    {
        return m_library.SetUpdateFiles(path, title, restartOut);
    }
    const std::string& ControlDir() const { return m_library.ControlDir(); }

    // [Control] with the run record beside the control file, and Reboot unless null.
    static std::string Control(const char* reboot = nullptr)
    {
        std::string text = "[Control]\r\nLogFile=run.log\r\n";
        if (reboot != nullptr)
            text += std::string("Reboot=") + reboot + "\r\n";
        return text;
    }

    // Entry section n, which comes to outcome when it is carried out.
    std::string Section(int n, SectionOutcome outcome = SectionOutcome::Applied) const
    {
        std::string text = "[" + std::to_string(n) + "]\r\n";
        switch (outcome) {
        case SectionOutcome::Applied:  // no files: nothing to fail
            return text + "Method=path\r\npath=" + m_target.Path() + "\r\nAvailableVer=*\r\n";
        case SectionOutcome::Skipped:  // another product version
            return text + "Method=path\r\npath=" + m_target.Path() + "\r\nAvailableVer=9.9\r\n";
        case SectionOutcome::Failed:  // a destination that cannot be found
            return text + "Method=registry\r\nregistry=HKEY_LOCAL_MACHINE,X,Y\r\nAvailableVer=*\r\n";
        }
        return text;
    }

    // Sections 1 to count, each applied.
    std::string Sections(int count) const
    {
        std::string text;
        for (int n = 1; n <= count; ++n)
            text += Section(n);
        return text;
    }

    // The entry sections the last run of the control file in folder read, in order.
    static std::vector<std::string> Visited(const TempDir& folder)
    {
        std::vector<std::string> sections;
        const std::string record = LastRun(folder);
        size_t start = 0;
        while (start < record.size()) {
            size_t end = record.find("\r\n", start);
            if (end == std::string::npos)
                end = record.size();
            const std::string line = record.substr(start, end - start);
            start = end + 2;
            if (line.compare(0, 3, "  [") != 0 || line.find("] ends the list") != std::string::npos)
                continue;
            sections.push_back(line.substr(3, line.find(']') - 3));
        }
        return sections;
    }

    // How many runs read the control file in folder.
    static int Runs(const TempDir& folder)
    {
        const std::string record = vt_test::ReadFile(folder.File("run.log"));
        int runs = 0;
        for (size_t at = record.find(kRunStart); at != std::string::npos;
             at = record.find(kRunStart, at + 1))
            ++runs;
        return runs;
    }

private:
    static constexpr const char* kRunStart = "library: ";

    static std::string LastRun(const TempDir& folder)
    {
        const std::string record = vt_test::ReadFile(folder.File("run.log"));
        const size_t at = record.rfind(kRunStart);
        return at == std::string::npos ? std::string() : record.substr(at);
    }

    static vt::CRunEnvironment Environment(vt_test::RunFixture& machine, UINT codePage)
    {
        machine.Reg("Software\\Qelvar Information Systems\\Vantrel\\Shared\\Common\\Version", "",
                    "3.10");
        vt::CRunEnvironment environment = machine.Environment();
        environment.codePage = codePage;
        return environment;
    }

    vt_test::RunFixture m_machine;
    TempDir m_target;
    vt::CUpdateLibrary m_library;
};

TEST(RunTallyTest, ResultAndRestartFlagFromTheOutcomes)
{
    using O = SectionOutcome;
    struct Case { std::vector<O> outcomes; int result; int restart; };
    const Case cases[] = {
        {{}, 0, 0},
        {{O::Skipped, O::Skipped}, 0, 0},
        {{O::Skipped, O::Applied}, 1, 5},
        {{O::Applied, O::Failed}, 2, 5},   // one success is enough for the restart
        {{O::Failed, O::Skipped}, 2, 0},
        {{O::Failed, O::Applied, O::Applied}, 2, 5},
    };
    for (const Case& c : cases) {
        vt::CRunTally tally;
        for (O o : c.outcomes)
            tally.Add(o);
        EXPECT_EQ(c.result, tally.Result());
        EXPECT_EQ(c.restart, tally.RestartFlag(5));
    }
}

TEST(EntryLoopTest, AControlFileWithoutSectionOneAppliesNothing)
{
    EntryLoopRun lib;
    TempDir dir;
    const std::string ini = dir.Write("u.ini", EntryLoopRun::Control("1") + lib.Section(2));
    int restart = -1;
    EXPECT_EQ(0, lib.SetUpdateFiles(ini.c_str(), "t", &restart));
    EXPECT_EQ(0, restart);
    EXPECT_TRUE(EntryLoopRun::Visited(dir).empty());
}

TEST(EntryLoopTest, TheListEndsAtTheFirstSectionWithoutMethod)
{
    EntryLoopRun lib;
    TempDir dir;
    const std::string ini = dir.Write("u.ini", EntryLoopRun::Control() + lib.Section(1) +
                                                   "[2]\r\nMethod=\r\n"  // present but empty: the end
                                                   + lib.Section(3));
    int restart = -1;
    EXPECT_EQ(1, lib.SetUpdateFiles(ini.c_str(), "t", &restart));
    EXPECT_EQ(std::vector<std::string>{"1"}, EntryLoopRun::Visited(dir));
    EXPECT_EQ(1, restart);  // Reboot defaults to 1
}

TEST(EntryLoopTest, RestartFlagFollowsReboot)
{
    struct Case { const char* reboot; SectionOutcome second; int result; int restart; };
    const Case cases[] = {
        {"0", SectionOutcome::Applied, 1, 0},
        {"2", SectionOutcome::Applied, 1, 2},
        {nullptr, SectionOutcome::Applied, 1, 1},
        {"2", SectionOutcome::Failed, 2, 0},  // nothing applied
    };
    for (const Case& c : cases) {
        EntryLoopRun lib;
        TempDir dir;
        const std::string ini =
            dir.Write("u.ini", EntryLoopRun::Control(c.reboot) +
                                   lib.Section(1, SectionOutcome::Skipped) + lib.Section(2, c.second));
        const char* reboot = c.reboot != nullptr ? c.reboot : "(default)";
        int restart = -1;
        EXPECT_EQ(c.result, lib.SetUpdateFiles(ini.c_str(), "t", &restart)) << reboot;
        EXPECT_EQ(c.restart, restart) << reboot;
    }
}

TEST(EntryLoopTest, ANullRestartPointerIsNotWritten)
{
    EntryLoopRun lib;
    TempDir dir;
    const std::string ini = dir.Write("u.ini", EntryLoopRun::Control() + lib.Sections(1));
    EXPECT_EQ(1, lib.SetUpdateFiles(ini.c_str(), "t", nullptr));
    dir.Write("u.ini", EntryLoopRun::Control() + lib.Section(1, SectionOutcome::Failed));
    EXPECT_EQ(2, lib.SetUpdateFiles(ini.c_str(), nullptr, nullptr));
}

TEST(EntryLoopTest, ABareNameIsLookedForInTheLastControlFilesFolder)
{
    EntryLoopRun lib;
    TempDir first;
    TempDir second;
    first.Write("u.ini", EntryLoopRun::Control() + lib.Sections(1));
    second.Write("u.ini", EntryLoopRun::Control() + lib.Sections(3));
    EXPECT_EQ(1, lib.SetUpdateFiles(first.File("u.ini").c_str(), "t", nullptr));
    EXPECT_EQ(1, lib.SetUpdateFiles("u.ini", "t", nullptr));
    EXPECT_EQ(2, EntryLoopRun::Runs(first));  // the bare name read the first folder's file
    EXPECT_EQ(1u, EntryLoopRun::Visited(first).size());

    // A full path moves the folder; a later bare name follows it.
    EXPECT_EQ(1, lib.SetUpdateFiles(second.File("u.ini").c_str(), "t", nullptr));
    EXPECT_EQ(second.Path(), lib.ControlDir());
    EXPECT_EQ(1, lib.SetUpdateFiles("u.ini", "t", nullptr));
    EXPECT_EQ(2, EntryLoopRun::Runs(second));
    EXPECT_EQ(3u, EntryLoopRun::Visited(second).size());
}

TEST(EntryLoopTest, AtLoadTheFolderIsThePrograms)
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program);
    folder.erase(folder.rfind('\\'));
    EntryLoopRun lib;
    EXPECT_EQ(folder, lib.ControlDir());
}

TEST(EntryLoopTest, AMissingOrUnusableControlFileAppliesNothing)
{
    TempDir dir;
    const std::string overlong = dir.Path() + "\\" + std::string(4096, 'x') + ".ini";
    const char* paths[] = {"C:\\nowhere\\u.ini", overlong.c_str(), nullptr};
    for (const char* path : paths) {
        EntryLoopRun lib;
        int restart = -1;
        EXPECT_EQ(0, lib.SetUpdateFiles(path, "t", &restart));
        EXPECT_EQ(0, restart);
        EXPECT_EQ(0, EntryLoopRun::Runs(dir));
    }
}

TEST(EntryLoopTest, TheControlFileIsFoundMultibyteAware)
{
    // A folder name ending in a double-byte character whose trail byte is '\'.
    EntryLoopRun lib(932);
    lib.SetUpdateFiles("C:\\\x95\x5C" "u.ini", "t", nullptr);
    EXPECT_EQ("C:", lib.ControlDir());
}

TEST(UpdateRunTest, SectionsThatFitAreAppliedAndTheOthersSkipped)
{
    vt_test::RunFixture f;
    vt_test::TempDir installed;
    f.Reg("Software\\Qelvar Information Systems\\Vantrel\\Shared\\Common\\Version", "", "3.10");
    installed.Write("a.dll", "old a");
    installed.Write("b.dll", "old b");
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    const std::string dest = installed.Path();
    const std::string control =
        "[Control]\r\nReboot=0\r\n"
        "[1]\r\nMethod=path\r\npath=" + dest + "\r\nAvailableVer=9.9\r\nFile=b.dll\r\n"
        "[2]\r\nMethod=path\r\npath=" + dest + "\r\nAvailableVer=3.1*\r\nOS=ALL\r\nFile=a.dll\r\n"
        "[3]\r\nMethod=path\r\npath=" + dest + "\r\nAvailableVer=3\r\nPort=USB\r\nFile=b.dll\r\n";
    const std::string ini = f.dir.Write("u.ini", control);
    int restart = -1;
    vt::CUpdateLibrary library(f.Environment());
    EXPECT_EQ(1, library.SetUpdateFiles(ini.c_str(), "t", &restart));
    EXPECT_EQ(0, restart);
    EXPECT_EQ("new a", vt_test::ReadFile(installed.File("a.dll")));
    EXPECT_EQ("old b", vt_test::ReadFile(installed.File("b.dll")));

    // A section that fits but whose destination cannot be found fails the run.
    f.dir.Write("u.ini", control + "[4]\r\nMethod=registry\r\nregistry=HKEY_LOCAL_MACHINE,X,Y\r\n"
                                   "AvailableVer=*\r\n");
    EXPECT_EQ(2, library.SetUpdateFiles(ini.c_str(), "t", &restart));
}

} // namespace
