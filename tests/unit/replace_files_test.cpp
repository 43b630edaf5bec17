#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "common/staging_claims.h"
#include "engine/act/carry_out.h"
#include "engine/act/staging_list.h"
#include "engine/update_run.h"
#include "engine/decide/disk_view.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/sweep_plan.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/handles.h"
#include "tests/unit/restart.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::RunFixture;
using vt_test::ReadFile;
using vt_test::TempDir;

// An update folder (the control file's) and a destination folder of the installed product.
class ReplaceFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        f.context.ntPlatform = true;
        f.context.reboot = 0;
        dest = installed.Path();
    }

    bool Replace(const std::string& files)
    {
        f.Control("[1]\r\nFile=" + files + "\r\n");
        return f.ReplaceFiles(dest);
    }

    RunFixture f;
    TempDir installed;
    std::string dest;
};

TEST_F(ReplaceFilesTest, FilesReplaceTheirTargetsAtOnce)
{
    f.dir.Write("a.dll", "new a");
    f.dir.Write("sub\\b.dll", "new b");
    installed.Write("a.dll", "old a");
    installed.Write("keep.txt", "untouched");
    SetFileAttributesA(installed.File("a.dll").c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(Replace("a.dll, sub\\b.dll"));
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));
    EXPECT_EQ("new b", ReadFile(installed.File("b.dll")));  // the base name only
    EXPECT_EQ("untouched", ReadFile(installed.File("keep.txt")));
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(installed.File("0_b.dll").c_str()));
}

// Every staging copy is listed before it is made: a list that cannot be written
// leaves every file untried, each failing at the list with the system's code.
TEST_F(ReplaceFilesTest, NoFileIsTriedWhenTheStagingListCannotBeWritten)
{
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    installed.Write("a.dll", "old a");
    // A folder of the list's name: the list cannot be opened for writing.
    ASSERT_TRUE(CreateDirectoryA(f.windows.File("VtStaged.lst").c_str(), nullptr));
    f.Control("[1]\r\nFile=a.dll, b.dll\r\n");
    const vt::CSectionPlan plan = f.PlannedInto(dest);
    std::vector<vt::CFileResult> results;
    EXPECT_FALSE(vt::ReplaceFiles(plan, f.context, &results));
    ASSERT_EQ(2u, results.size());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(vt::FailedStep::StagingList, results[i].failedStep);
        EXPECT_NE(0u, results[i].error);
    }
    EXPECT_EQ("old a", ReadFile(installed.File("a.dll")));
    EXPECT_FALSE(vt::PathExists(installed.File("b.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(installed.File("0_b.dll").c_str()));
}

// What a target replaced at once held is kept for putting back: on the NT
// family under a second name of the same file, which writes no bytes.
std::vector<std::string> g_operations;

void RecordOperation(const char* operation, const char* path)
{
    const char* name = std::strrchr(path, '\\');
    g_operations.push_back(std::string(operation) + " " + (name != nullptr ? name + 1 : path));
}

// The file operations of one replacement, each as "operation name"; its
// result in replaced.
template <typename Run>
std::vector<std::string> OperationsOf(Run run, bool& replaced)
{
    g_operations.clear();
    vt::SetFileOperationObserver(RecordOperation);
    replaced = run();
    vt::SetFileOperationObserver(nullptr);
    return g_operations;
}

TEST_F(ReplaceFilesTest, OnNtWhatATargetHeldIsKeptUnderASecondName)
{
    f.dir.Write("a.dll", "new a");
    installed.Write("a.dll", "old a");
    bool replaced = false;
    const auto run = [this] { return Replace("a.dll"); };
    const std::vector<std::string> linked = OperationsOf(run, replaced);
    ASSERT_TRUE(replaced);
    EXPECT_EQ((std::vector<std::string>{"AppendToFile VtStaged.lst", "CopyFileA 0_a.dll",
                                        "CreateHardLinkA 1_a.dll", "MoveFileExA a.dll",
                                        "DeleteFileA 1_a.dll"}),
              linked);
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));

    // Held open without sharing, as by a running program: the second name is
    // made, the move over the target fails, and the name, which the hold keeps
    // from going now, goes at the restart. The target keeps its bytes.
    f.dir.Write("a.dll", "newer a");
    std::vector<std::string> held;
    std::vector<std::string> pending;
    {
        const vt::CKernelHandle holder(CreateFileA(installed.File("a.dll").c_str(), GENERIC_READ,
                                                   0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.IsValid());
        held = OperationsOf(run, replaced);
        EXPECT_FALSE(replaced);
    }
    EXPECT_EQ((std::vector<std::string>{"AppendToFile VtStaged.lst", "CopyFileA 0_a.dll",
                                        "CreateHardLinkA 1_a.dll", "MoveFileExA a.dll",
                                        "DeleteFileA 1_a.dll", "MoveFileExA 1_a.dll",
                                        "DeleteFileA 0_a.dll"}),
              held);
    if (vt::CRegKey session =
            vt::OpenRegKey(HKEY_LOCAL_MACHINE, vt_test::kSessionManager, KEY_QUERY_VALUE))
        vt_test::ReadRegMultiText(session.Get(), "PendingFileRenameOperations", pending);
    // A deletion: the name, then an empty text (the last, which the reading
    // leaves out).
    ASSERT_EQ(1u, pending.size());
    EXPECT_TRUE(vt::SameFile(pending[0].substr(4), installed.File("1_a.dll"), f.context.rules))
        << pending[0];
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));
    vt_test::Restart(f.context.windowsDir);
    EXPECT_FALSE(vt::PathExists(installed.File("1_a.dll").c_str()));
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));
}

TEST_F(ReplaceFilesTest, NoFileListIsSuccess)
{
    EXPECT_TRUE(Replace(""));
    f.Control("[1]\r\nMethod=path\r\n");
    EXPECT_TRUE(f.ReplaceFiles(dest));
}

TEST_F(ReplaceFilesTest, TheDestinationFolderIsCreated)
{
    f.dir.Write("a.dll", "new");
    dest = installed.File("NewFolder");
    ASSERT_TRUE(Replace("a.dll"));
    EXPECT_EQ("new", ReadFile(installed.File("NewFolder\\a.dll")));
}

// A file the plan knows will fail stops the run before its first copy: the
// others are not replaced either, and nothing is left beside them.
TEST_F(ReplaceFilesTest, AFileKnownToFailStopsTheOthersBeforeAnyCopy)
{
    f.dir.Write("b.dll", "new b");
    installed.Write("a.dll", "old a");
    struct Case { const char* list; };
    const Case cases[] = {
        {"missing.dll, b.dll"},  // no source: nothing is staged or registered
        {"*.dll, b.dll"},        // wildcards
        {", b.dll"},             // an empty item
    };
    for (const Case& c : cases) {
        installed.Write("b.dll", "old b");
        EXPECT_FALSE(Replace(c.list)) << c.list;
        EXPECT_EQ("old b", ReadFile(installed.File("b.dll"))) << c.list;
        EXPECT_FALSE(vt::PathExists(installed.File("0_b.dll").c_str())) << c.list;
        EXPECT_EQ("old a", ReadFile(installed.File("a.dll")));
        EXPECT_FALSE(vt::PathExists(installed.File("0_missing.dll").c_str()));
    }
}

TEST_F(ReplaceFilesTest, PathsThatDoNotFitFailTheirItem)
{
    f.dir.Write("a.dll", "new a");
    // 259 characters fit; the staging name (0_ in front) is two longer than the target.
    dest = installed.Path() + "\\" + std::string(250 - installed.Path().size(), 'd');
    EXPECT_TRUE(Replace("a.dll")) << dest.size();  // a staging name of 259 characters
    dest = installed.Path() + "\\" + std::string(251 - installed.Path().size(), 'd');
    EXPECT_FALSE(Replace("a.dll")) << dest.size();  // the target fits, its staging name not
    dest = installed.Path();
    EXPECT_FALSE(Replace(std::string(258 - f.dir.Path().size(), 'n')));  // source too long
}

TEST_F(ReplaceFilesTest, StagingNames)
{
    std::string out;
    installed.Write("0_a.dll", "");
    installed.Write("1_a.dll", "");
    vt::CDiskView disk(f.context.rules);
    ASSERT_TRUE(vt::GetStagingName(dest, "a.dll", disk, out));
    EXPECT_EQ(dest + "\\2_a.dll", out);
    ASSERT_TRUE(vt::GetStagingName(dest + "\\", "b.dll", disk, out));
    EXPECT_EQ(dest + "\\\\0_b.dll", out);  // a destination ending in '\' gives two
    // A name taken by a file planned before it is not free either.
    disk.WillExist(dest + "\\2_A.DLL");
    ASSERT_TRUE(vt::GetStagingName(dest, "a.dll", disk, out));
    EXPECT_EQ(dest + "\\3_a.dll", out);
}

TEST_F(ReplaceFilesTest, AllStagingNamesTaken)
{
    for (int n = 0; n < 1024; ++n)
        installed.Write(std::to_string(n) + "_a.dll", "");
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    EXPECT_FALSE(Replace("a.dll, b.dll"));
    EXPECT_EQ("<missing>", ReadFile(installed.File("b.dll")));  // the run stops before its copies
    EXPECT_EQ("<missing>", ReadFile(installed.File("a.dll")));
}

TEST_F(ReplaceFilesTest, DelayedMoveOnNtKeepsTheStagingCopyUntilRestart)
{
    f.dir.Write("a.dll", "new a");
    installed.Write("a.dll", "old a");
    f.context.reboot = 1;
    ASSERT_TRUE(Replace("a.dll"));
    EXPECT_EQ("old a", ReadFile(installed.File("a.dll")));
    EXPECT_EQ("new a", ReadFile(installed.File("0_a.dll")));
}

namespace takenName {

// The target whose name another program takes right after it is deleted.
std::string g_target;

void TakeTheName(const char* operation, const char* path)
{
    if (std::string(operation) == "DeleteFileA" && g_target == path) {
        vt::SetFileOperationObserver(nullptr);
        const std::string text = "another program's file";
        EXPECT_TRUE(
            vt::AppendToEnd(g_target.c_str(), text.data(), static_cast<DWORD>(text.size()), false));
    }
}

} // namespace takenName

// Without the NT family the target is deleted and the staging copy moved in.
// When another file takes the name between the two steps, the old file cannot
// be moved back either: its kept copy stays, with the Wininit.ini line that
// puts it back at the next start, rather than the old bytes being lost.
TEST_F(ReplaceFilesTest, WithoutNtAFailedPutBackLeavesTheKeptCopy)
{
    f.context.ntPlatform = false;
    f.dir.Write("a.dll", "new a");
    const std::string target = installed.Write("a.dll", "old a");
    takenName::g_target = target;
    vt::SetFileOperationObserver(takenName::TakeTheName);
    EXPECT_FALSE(Replace("a.dll"));
    vt::SetFileOperationObserver(nullptr);

    EXPECT_EQ("another program's file", ReadFile(target));
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));  // the staging copy
    const std::string kept = installed.File("1_a.dll");
    EXPECT_EQ("old a", ReadFile(kept));
    const auto lines = vt::ReadProfileSection(f.windows.File("Wininit.ini").c_str(), "Rename");
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(vt::SameFile(lines[0].first, target, f.context.rules)) << lines[0].first;
    EXPECT_TRUE(vt::SameFile(lines[0].second, kept, f.context.rules)) << lines[0].second;
    // Claimed, so that no later sweep takes it for someone else's.
    const std::vector<std::string> claimed = vt::CStagingList(f.context).Read(f.context.rules);
    EXPECT_EQ(std::vector<std::string>{kept}, claimed);
}

TEST_F(ReplaceFilesTest, ImmediateReplacementWithoutNt)
{
    f.context.ntPlatform = false;
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    installed.Write("a.dll", "old a");
    ASSERT_TRUE(Replace("a.dll"));
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));
    // Neither the staging copy nor the kept copy made during the swap is left.
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(installed.File("1_a.dll").c_str()));

    // Delayed, but no target yet: copied at once too.
    f.context.reboot = 1;
    ASSERT_TRUE(Replace("b.dll"));
    EXPECT_EQ("new b", ReadFile(installed.File("b.dll")));
    EXPECT_FALSE(vt::PathExists(installed.File("0_b.dll").c_str()));
}

TEST_F(ReplaceFilesTest, DelayedReplacementWithoutNtWritesWininit)
{
    const std::string wininit = f.windows.File("Wininit.ini");
    const std::string before = "[Other]\r\nx=1\r\n[Rename]\r\nNUL=C:\\A.TMP\r\nNUL=C:\\B.TMP\r\n";
    FILE* out = std::fopen(wininit.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fwrite(before.data(), 1, before.size(), out);
    std::fclose(out);

    f.context.ntPlatform = false;
    f.context.reboot = 1;
    f.dir.Write("a.dll", "new a");
    installed.Write("a.dll", "old a");
    ASSERT_TRUE(Replace("a.dll"));
    ASSERT_TRUE(Replace("a.dll"));  // twice before the restart: one line, the newest copy
    EXPECT_EQ("old a", ReadFile(installed.File("a.dll")));

    char shortTarget[MAX_PATH];
    char shortStaging[MAX_PATH];
    GetShortPathNameA(installed.File("a.dll").c_str(), shortTarget, sizeof shortTarget);
    GetShortPathNameA(installed.File("1_a.dll").c_str(), shortStaging, sizeof shortStaging);
    const std::string after = ReadFile(wininit);
    EXPECT_EQ(0u, after.find("[Other]\r\nx=1\r\n[Rename]\r\nNUL=C:\\A.TMP\r\nNUL=C:\\B.TMP\r\n"))
        << after;
    EXPECT_NE(std::string::npos, after.find(std::string(shortTarget) + "=" + shortStaging)) << after;
    EXPECT_EQ(after.find(shortTarget), after.rfind(shortTarget)) << after;
    // The copy the replaced line named is ours, and nothing would use it any more.
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));
}

// A [Rename] line for the same target that another installer wrote names its
// own file: replacing the line (at the restart) or the target (now) must not
// delete that file, which the staging list does not claim. Ours the list
// claims goes, and its claim with it.
TEST_F(ReplaceFilesTest, WithoutNtAnEarlierLinesFileGoesOnlyWhenClaimed)
{
    f.context.ntPlatform = false;
    f.dir.Write("a.dll", "new a");
    struct Case {
        int reboot;
        bool claimed;
    } const cases[] = {{1, false}, {0, false}, {1, true}, {0, true}};
    for (const Case& c : cases) {
        const TempDir other;
        const std::string theirs = other.Write("THEIRS.TMP", "another installer's");
        const std::string target = installed.Write("a.dll", "old a");
        if (c.claimed) {
            ASSERT_TRUE(vt::CStagingList(f.context).Add({{theirs, {}, target}}));
        }
        const std::string wininit = f.windows.File("Wininit.ini");
        static_cast<void>(vt::DeleteFileAt(wininit.c_str()));  // the case before may have left none
        ASSERT_TRUE(vt::WriteProfileText(wininit.c_str(), "Rename", vt::ShortPath(target).c_str(),
                                         vt::ShortPath(theirs).c_str()));
        f.context.reboot = c.reboot;
        ASSERT_TRUE(Replace("a.dll"));
        EXPECT_EQ(!c.claimed, vt::PathExists(theirs.c_str())) << c.reboot << c.claimed;
        for (const std::string& listed : vt::CStagingList(f.context).Read(f.context.rules)) {
            EXPECT_FALSE(vt::SameFile(listed, theirs, f.context.rules)) << c.reboot << c.claimed;
        }
        static_cast<void>(vt::DeleteFileAt(installed.File("0_a.dll").c_str()));  // when the case left it
    }
}

// On 95, 98 and Me the profile cache is given time to settle before a
// section's first [Rename] line and after its last: three pauses of 300 ms for
// the section, however many of its files wait for the restart, and none for a
// section that writes no line that way.
TEST_F(ReplaceFilesTest, WininitPausesArePaidOncePerSection)
{
    struct Case {
        bool nt;
        int reboot;
        int files;
        size_t pauses;
    };
    const Case cases[] = {
        {false, 1, 1, 3},
        {false, 1, 5, 3},
        {false, 0, 5, 0},  // replaced at once: the lines are laid and withdrawn unsettled
        {true, 1, 5, 0},   // delayed moves, no Wininit.ini
    };
    int round = 0;
    for (const Case& c : cases) {
        std::vector<DWORD> pauses;
        f.context.pause = [&pauses](DWORD ms) { pauses.push_back(ms); };
        f.context.ntPlatform = c.nt;
        f.context.reboot = c.reboot;
        std::string items;
        std::vector<std::string> targets;
        for (int i = 0; i < c.files; ++i) {
            const std::string name = "r" + std::to_string(round) + "f" + std::to_string(i) + ".dll";
            f.dir.Write(name, "new " + name);
            targets.push_back(installed.Write(name, "old " + name));
            items += (i > 0 ? "," : "") + name;
        }
        const std::string what = "NT " + std::to_string(c.nt) + ", Reboot " +
                                 std::to_string(c.reboot) + ", " + std::to_string(c.files) +
                                 " files";
        ASSERT_TRUE(Replace(items)) << what;
        EXPECT_EQ(std::vector<DWORD>(c.pauses, 300), pauses) << what;
        if (!c.nt && c.reboot != 0) {
            // Every line is on the disk when the section is done.
            const std::string wininit = ReadFile(f.windows.File("Wininit.ini"));
            for (const std::string& target : targets) {
                char shortTarget[MAX_PATH];
                GetShortPathNameA(target.c_str(), shortTarget, sizeof shortTarget);
                EXPECT_NE(std::string::npos, wininit.find(std::string(shortTarget) + "="))
                    << what << ": " << shortTarget;
            }
        }
        ++round;
    }
}

} // namespace

namespace {

TEST_F(ReplaceFilesTest, ATargetThatCannotBeReplacedKeepsItsBytesAndAttributes)
{
    f.dir.Write("a.dll", "new a");
    const std::string target = installed.Write("a.dll", "old a");
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    const DWORD before = GetFileAttributesA(target.c_str());
    ASSERT_NE(0u, before & FILE_ATTRIBUTE_READONLY);
    // Held open without sharing, as by a running program.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    for (bool nt : {true, false}) {
        f.context.ntPlatform = nt;
        EXPECT_FALSE(Replace("a.dll")) << nt;
        EXPECT_EQ(before, GetFileAttributesA(target.c_str())) << nt;
    }
    CloseHandle(held);
    EXPECT_EQ("old a", ReadFile(target));
}

} // namespace

namespace {

// Two sections of one run name one target: every copy is made before the first
// replacement, each under a name of its own, and the later section's file is
// the one that stays, as when each section was carried out in turn.
TEST(TwoSectionsOneTargetTest, TheLaterSectionsFileWinsAndNoCopyIsLeft)
{
    struct Case {
        const char* what;
        bool nt;
        int reboot;
        const char* now;  // what the target holds after the run
    };
    const Case cases[] = {
        {"NT, at once", true, 0, "two"},
        {"98, at once", false, 0, "two"},
        {"98, at restart", false, 1, "old"},  // the restart's one line names the later copy
    };
    for (const Case& c : cases) {
        RunFixture f;
        TempDir installed;
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        f.dir.Write("one\\a.dll", "one");
        f.dir.Write("two\\a.dll", "two");
        installed.Write("a.dll", "old");
        const std::string at = "Method=path\r\npath=" + installed.Path() + "\r\nAvailableVer=3\r\n";
        const std::string ini = f.dir.Write(
            "u.ini", "[Control]\r\nReboot=" + std::to_string(c.reboot) + "\r\n[1]\r\n" + at +
                         "File=one\\a.dll\r\n[2]\r\n" + at + "File=two\\a.dll\r\n");
        vt::CRunEnvironment environment = f.Environment();
        environment.versionQuery = c.nt ? vt_test::WindowsXp : vt_test::Windows98;
        EXPECT_EQ(1, vt::CUpdateLibrary(environment).SetUpdateFiles(ini.c_str(), "t", nullptr))
            << c.what;
        EXPECT_EQ(c.now, ReadFile(installed.File("a.dll"))) << c.what;
        std::vector<std::string> left;
        WIN32_FIND_DATAA data;
        vt::CFindHandle find(FindFirstFileA(installed.File("*").c_str(), &data));
        for (bool more = find.IsValid(); more; more = FindNextFileA(find.Get(), &data) != FALSE) {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                left.push_back(data.cFileName);
        }
        if (c.reboot == 0) {
            EXPECT_EQ(std::vector<std::string>{"a.dll"}, left) << c.what;
            continue;
        }
        // One copy waits for the restart, the later section's, named by the one line.
        ASSERT_EQ(2u, left.size()) << c.what;
        const std::string waiting = left[0] == "a.dll" ? left[1] : left[0];
        EXPECT_EQ("two", ReadFile(installed.File(waiting))) << c.what;
        const auto lines =
            vt::ReadProfileSection(f.windows.File("Wininit.ini").c_str(), "Rename");
        ASSERT_EQ(1u, lines.size()) << c.what;
        EXPECT_TRUE(vt::SameFile(lines[0].second, installed.File(waiting), f.context.rules))
            << c.what << ": " << lines[0].second;
    }
}

} // namespace

namespace {

namespace putBackFails {

// The operation, on a path, and which of its calls there fails with error.
struct CFailAt {
    std::string operation;
    std::string path;
    int nth = 0;
    DWORD error = 0;
    int seen = 0;
};
std::vector<CFailAt> g_fail;

DWORD FailAsTold(const char* operation, const char* path)
{
    for (CFailAt& at : g_fail) {
        if (at.operation == operation && path != nullptr && _stricmp(at.path.c_str(), path) == 0 &&
            ++at.seen == at.nth)
            return at.error;
    }
    return 0;
}

// The plan of files into dest, carried out with the failures of fail; results
// gets each file's result. The seam is let go before it returns.
struct CFailedRun {
    vt::CSectionPlan plan;
    std::vector<vt::CFileResult> results;
    bool done = false;
};

CFailedRun ReplaceFailingAsTold(vt_test::RunFixture& f, const std::string& dest,
                                const std::string& files, std::vector<CFailAt> fail)
{
    g_fail = std::move(fail);
    vt::SetFileOperationFailure(FailAsTold);
    f.Control("[1]\r\nFile=" + files + "\r\n");
    CFailedRun run;
    run.plan = f.PlannedInto(dest);
    run.done = vt::ReplaceFiles(run.plan, f.context, &run.results);
    vt::SetFileOperationFailure(nullptr);
    return run;
}

} // namespace putBackFails

class PutBackTest : public ReplaceFilesTest, public testing::WithParamInterface<bool> {};

// A replacement fails (b.dll in use), and the put-back of a.dll, replaced just
// before, fails too (a program opened the new a.dll meanwhile): the old bytes
// are the only copy left. They are claimed as old content, which no sweep
// removes, and left to the next restart, which puts them back; the restart
// leaves every target as it was.
TEST_P(PutBackTest, APutBackThatFailsIsLeftToTheRestart)
{
    const bool nt = GetParam();
    f.context.ntPlatform = nt;
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    const std::string a = installed.Write("a.dll", "old a");
    const std::string b = installed.Write("b.dll", "old b");
    // On the NT family a target is replaced by a move over it, and put back by
    // a move of what it held; elsewhere each takes a delete of the target first.
    const char* step = nt ? "MoveFileExA" : "DeleteFileA";
    const auto [plan, results, done] = putBackFails::ReplaceFailingAsTold(
        f, dest, "a.dll, b.dll",
        {{step, b, 1, ERROR_SHARING_VIOLATION}, {step, a, 2, ERROR_SHARING_VIOLATION}});

    EXPECT_FALSE(done);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(vt::PutBack::AtRestart, results[0].putBack);
    EXPECT_EQ(vt::PutBack::Done, results[1].putBack);
    const std::string kept = plan.files[0].keptAs;
    EXPECT_EQ("new a", ReadFile(a));
    EXPECT_EQ("old a", ReadFile(kept));
    EXPECT_EQ("old b", ReadFile(b));
    // Old content: a line no sweep that knows only copies can prove.
    const vt::CStagingListText list =
        vt::ParseStagingList(ReadFile(f.windows.File("VtStaged.lst")), f.context.rules);
    ASSERT_EQ(1u, list.oldContent.size());
    EXPECT_TRUE(vt::SameFile(kept, list.oldContent[0].path, f.context.rules));
    EXPECT_TRUE(list.claims.empty());
    const vt::CSweepPlan sweep = vt::PlanSweep(f.context);
    for (const vt::CSweepItem& item : sweep.items)
        EXPECT_NE(vt::SweepVerdict::Remove, item.verdict) << item.path;

    vt_test::Restart(f.windows.Path());
    EXPECT_EQ("old a", ReadFile(a));
    EXPECT_EQ("old b", ReadFile(b));
    EXPECT_FALSE(vt::PathExists(kept.c_str()));
}

INSTANTIATE_TEST_SUITE_P(NtAndNot, PutBackTest, testing::Bool());

} // namespace

namespace {

// Without the NT family a target is swapped under a way back, a [Rename] line
// that moves the kept copy over it at the next start; once the swap is done the
// target's line takes its value after it. A line that cannot be written then
// leaves the swap not done: the kept copy stays, with the line that puts it
// back, and the run fails rather than report the file replaced or put back.
class WayBackTest : public ReplaceFilesTest {
protected:
    void SetUp() override
    {
        ReplaceFilesTest::SetUp();
        f.context.ntPlatform = false;
        wininit = f.windows.File("Wininit.ini");
    }

    // The lines of [Rename], each as the files it names.
    std::vector<std::pair<std::string, std::string>> Lines() const
    {
        return vt::ReadProfileSection(wininit.c_str(), "Rename");
    }

    std::string wininit;
};

TEST_F(WayBackTest, ALineNotWithdrawnAfterTheSwapKeepsTheWayBack)
{
    f.dir.Write("a.dll", "new a");
    const std::string a = installed.Write("a.dll", "old a");
    // The first write lays the way back, the second would withdraw it.
    const auto [plan, results, done] = putBackFails::ReplaceFailingAsTold(
        f, dest, "a.dll", {{"WritePrivateProfileStringA", wininit, 2, ERROR_DISK_FULL}});

    EXPECT_FALSE(done);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(vt::FailedStep::FolderRenames, results[0].failedStep);
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), results[0].error);
    const std::string kept = plan.files[0].keptAs;
    EXPECT_EQ("old a", ReadFile(kept));
    const auto lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(vt::SameFile(lines[0].first, a, f.context.rules)) << lines[0].first;
    EXPECT_TRUE(vt::SameFile(lines[0].second, kept, f.context.rules)) << lines[0].second;
    // Claimed until the restart has used it.
    EXPECT_FALSE(vt::CStagingList(f.context).Read(f.context.rules).empty());

    vt_test::Restart(f.windows.Path());
    EXPECT_EQ("old a", ReadFile(a));
    EXPECT_FALSE(vt::PathExists(kept.c_str()));
}

// An earlier run's [Rename] line for a target replaced now comes back when the
// run is put back; one that cannot be written back makes the put-back failed,
// not done.
TEST_F(WayBackTest, APutBackThatCannotGiveBackAnEarlierLineIsNotDone)
{
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    const std::string a = installed.Write("a.dll", "old a");
    const std::string b = installed.Write("b.dll", "old b");
    const std::string earlier = installed.Write("EARLIER.TMP", "an earlier run's a");
    ASSERT_TRUE(vt::WriteProfileText(wininit.c_str(), "Rename", vt::ShortPath(a).c_str(),
                                     vt::ShortPath(earlier).c_str()));
    // a.dll is swapped (its way back laid, then withdrawn), b.dll's swap fails
    // at its delete (its way back laid and withdrawn); a.dll's put-back lays
    // its way back, swaps, and its sixth write, the earlier line, fails.
    const auto [plan, results, done] = putBackFails::ReplaceFailingAsTold(
        f, dest, "a.dll, b.dll",
        {{"DeleteFileA", b, 1, ERROR_SHARING_VIOLATION},
         {"WritePrivateProfileStringA", wininit, 6, ERROR_DISK_FULL}});

    EXPECT_FALSE(done);
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(vt::FailedStep::Undone, results[0].failedStep);
    EXPECT_EQ(vt::PutBack::Failed, results[0].putBack);
    EXPECT_EQ(vt::FailedStep::FolderRenames, results[1].failedStep);
    EXPECT_EQ("old a", ReadFile(a));
    EXPECT_EQ("old b", ReadFile(b));
    EXPECT_EQ("an earlier run's a", ReadFile(earlier));
}

// A folder the plan said would be made stops the file at that step when it
// cannot be, with the system's code: no copy is tried into a folder that is not there.
TEST_F(ReplaceFilesTest, AFolderThatCannotBeMadeFailsItsFileBeforeTheCopy)
{
    f.dir.Write("a.dll", "new a");
    dest = installed.File("Made");
    const auto [plan, results, done] = putBackFails::ReplaceFailingAsTold(
        f, dest, "a.dll", {{"CreateDirectoryA", dest, 1, ERROR_ACCESS_DENIED}});
    ASSERT_EQ(vt::FolderState::WillBeMade, plan.files.at(0).folderState);

    EXPECT_FALSE(done);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(vt::FailedStep::Folder, results[0].failedStep);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), results[0].error);
    EXPECT_FALSE(vt::PathExists(dest.c_str()));
    EXPECT_TRUE(vt::CStagingList(f.context).Read(f.context.rules).empty());
}

} // namespace

namespace {

// A read-only target a program holds: its second name shares its file, and so
// its read-only attribute, and cannot go with the failed run. Whether the
// restart takes the name or the next sweep does, the target ends as it was:
// its bytes, and read-only.
TEST_F(ReplaceFilesTest, AHeldReadOnlyTargetStaysReadOnlyWhenItsSecondNameGoes)
{
    f.dir.Write("a.dll", "new a");
    const std::string target = installed.Write("a.dll", "old a");
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        const vt::CKernelHandle holder(CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.IsValid());
        EXPECT_FALSE(Replace("a.dll"));
        // While the restart is to delete it, no sweep touches it.
        vt::SweepStagingLeftovers(f.context);
        EXPECT_TRUE(vt::PathExists(installed.File("1_a.dll").c_str()));
    }
    vt_test::Restart(f.context.windowsDir);
    vt::SweepStagingLeftovers(f.context);
    EXPECT_FALSE(vt::PathExists(installed.File("1_a.dll").c_str()));
    EXPECT_NE(0u, GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ("old a", ReadFile(target));
}

} // namespace

namespace {

// On 98 a swap whose Wininit.ini line cannot be given its value after the
// move leaves the new file in place and the line that puts the old one back at
// the next start: the run asks for that restart, which leaves the target as
// it was.
TEST(WayBackRunTest, ASwapWhoseLineStaysAsksForTheRestart)
{
    RunFixture f;
    TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    const std::string a = installed.Write("a.dll", "old a");
    const std::string ini = f.dir.Write(
        "u.ini", "[Control]\r\nReboot=0\r\n[1]\r\nMethod=path\r\npath=" + installed.Path() +
                     "\r\nAvailableVer=3\r\nFile=a.dll\r\n");
    vt::CRunEnvironment environment = f.Environment();
    environment.versionQuery = vt_test::Windows98;
    // The first write lays the way back, the second would withdraw it.
    putBackFails::g_fail = {
        {"WritePrivateProfileStringA", f.windows.File("Wininit.ini"), 2, ERROR_DISK_FULL}};
    vt::SetFileOperationFailure(putBackFails::FailAsTold);
    int restart = -1;
    const int result = vt::CUpdateLibrary(environment).SetUpdateFiles(ini.c_str(), "t", &restart);
    vt::SetFileOperationFailure(nullptr);
    EXPECT_EQ(2, result);
    EXPECT_EQ(1, restart);
    vt_test::Restart(f.windows.Path());
    EXPECT_EQ("old a", ReadFile(a));
}

} // namespace
