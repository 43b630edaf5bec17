// The staging list across runs and restarts: a listed file is removed only when
// it is the copy this updater made and no restart is to use it; a file that
// later takes a listed name, or a name a hand edit added, is never touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/act/staging_list.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/profile.h"
#include "tests/unit/restart.h"
#include "tests/unit/run_fixture.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/report/json_output.h"
#include "tools/vtcheck/report/text_output.h"

namespace {

using vt_test::ReadFile;
using vt_test::Restart;
using vt_test::RunFixture;
using vt_test::TempDir;

std::string Update(const std::string& destination, int reboot, const std::string& files)
{
    return "[Control]\r\nReboot=" + std::to_string(reboot) + "\r\n[1]\r\nMethod=path\r\npath=" +
           destination + "\r\nAvailableVer=3\r\nFile=" + files + "\r\n";
}

int RunUpdate(const RunFixture& f, const TempDir& update, const std::string& text, bool nt)
{
    const std::string ini = update.Write("u.ini", text);
    vt::CRunEnvironment environment = f.Environment();
    environment.versionQuery = nt ? vt_test::WindowsXp : vt_test::Windows98;
    return vt::CUpdateLibrary(environment).SetUpdateFiles(ini.c_str(), "t", nullptr);
}

vt::CStagingClaim ClaimOf(const std::string& path, const std::string& target)
{
    vt::CStagingClaim claim{path, vt::CFileStamp(), target};
    vt::ReadFileStamp(path.c_str(), claim.stamp);
    return claim;
}

class StagingAcrossRunsTest : public testing::TestWithParam<bool> {};

// The update ships a file named as a staging copy of another: the copy put in
// place leaves no line behind, so the next run keeps the product's file.
TEST_P(StagingAcrossRunsTest, AFileNamedLikeAStagingCopySurvivesTheNextRun)
{
    const bool nt = GetParam();
    RunFixture f;
    TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    f.dir.Write("0_a.dll", "the product's 0_a");
    installed.Write("a.dll", "old a");
    const std::string update = Update(installed.Path(), 0, "a.dll, 0_a.dll");
    ASSERT_EQ(1, RunUpdate(f, f.dir, update, nt));
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));
    ASSERT_EQ("the product's 0_a", ReadFile(installed.File("0_a.dll")));

    ASSERT_EQ(1, RunUpdate(f, f.dir, update, nt));
    EXPECT_EQ("the product's 0_a", ReadFile(installed.File("0_a.dll")));
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));
}

// Update A leaves 0_a.dll for the restart to move over a.dll; update B, run
// before the restart, ships a real 0_a.dll. B must not take A's copy (the
// restart would move B's file over a.dll); after the restart B installs it,
// and the run after keeps it.
TEST_P(StagingAcrossRunsTest, APendingCopyIsNeverATarget)
{
    const bool nt = GetParam();
    RunFixture f;
    TempDir installed;
    TempDir updateB;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "A's a");
    updateB.Write("0_a.dll", "B's 0_a");
    installed.Write("a.dll", "old a");
    const std::string a = Update(installed.Path(), 1, "a.dll");
    const std::string b = Update(installed.Path(), 0, "0_a.dll");
    ASSERT_EQ(1, RunUpdate(f, f.dir, a, nt));
    ASSERT_EQ("A's a", ReadFile(installed.File("0_a.dll")));

    EXPECT_EQ(2, RunUpdate(f, updateB, b, nt));
    EXPECT_EQ("A's a", ReadFile(installed.File("0_a.dll")));

    Restart(f.windows.Path());
    EXPECT_EQ("A's a", ReadFile(installed.File("a.dll")));
    ASSERT_EQ(1, RunUpdate(f, updateB, b, nt));
    EXPECT_EQ("B's 0_a", ReadFile(installed.File("0_a.dll")));
    ASSERT_EQ(1, RunUpdate(f, updateB, b, nt));
    EXPECT_EQ("B's 0_a", ReadFile(installed.File("0_a.dll")));
    EXPECT_EQ("A's a", ReadFile(installed.File("a.dll")));
}

// The restart's pending work as text, one line a pair: the delayed moves, then
// the [Rename] lines.
std::vector<std::string> PendingLines(const RunFixture& f)
{
    std::vector<std::string> lines;
    if (vt::CRegKey session =
            vt::OpenRegKey(HKEY_LOCAL_MACHINE, vt_test::kSessionManager, KEY_QUERY_VALUE)) {
        std::vector<std::string> texts;
        vt_test::ReadRegMultiText(session.Get(), "PendingFileRenameOperations", texts);
        for (size_t i = 0; i + 1 < texts.size(); i += 2)
            lines.push_back(texts[i] + " -> " + texts[i + 1]);
    }
    for (const auto& line : vt::ReadProfileSection(f.windows.File("Wininit.ini").c_str(), "Rename"))
        lines.push_back(line.second + " -> " + line.first);
    return lines;
}

// Update A leaves 0_a.dll for the restart to move over a.dll; the copy is then
// deleted by hand, and update B installs the product's own 0_a.dll. B's sweep
// finds A's copy gone and withdraws A's work with the claim: the restart
// would otherwise carry B's file over a.dll.
TEST_P(StagingAcrossRunsTest, TheRestartWorkOfACopyThatIsGoneIsWithdrawn)
{
    const bool nt = GetParam();
    vt_test::CheckFixture f;
    TempDir installed;
    TempDir updateB;
    f.dir.Write("a.dll", "A's a");
    updateB.Write("0_a.dll", "the product's 0_a");
    installed.Write("a.dll", "old a");
    // Another installer's work stays as it was.
    const std::string theirs = installed.Write("theirs.tmp", "theirs");
    if (nt) {
        ASSERT_TRUE(MoveFileExA(theirs.c_str(), installed.File("theirs.dll").c_str(),
                                MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    } else {
        const std::string theirsTarget = installed.Write("theirs.dll", "their old");
        EXPECT_TRUE(vt::WriteProfileLine(f.windows.File("Wininit.ini").c_str(), "Rename",
                                         vt::ShortPath(theirsTarget).c_str(),
                                         vt::ShortPath(theirs).c_str()));
    }
    const std::vector<std::string> before = PendingLines(f);
    ASSERT_EQ(1u, before.size());
    ASSERT_EQ(1, RunUpdate(f, f.dir, Update(installed.Path(), 1, "a.dll"), nt));
    ASSERT_TRUE(DeleteFileA(installed.File("0_a.dll").c_str()));

    // Vtcheck foresees the sweep: B's target is no longer a copy anything moves.
    const std::string b = Update(installed.Path(), 0, "0_a.dll");
    const vtcheck::CCheckReport report =
        f.CheckFile(updateB.Write("u.ini", b), nt ? 0x13 : 0x02, nt);
    EXPECT_EQ(1, report.result);
    const std::string text = vtcheck::RenderText(report);
    EXPECT_NE(std::string::npos,
              text.find(installed.File("0_a.dll") + ": line dropped: the file is gone; the work "
                        "this updater left for the restart with it is withdrawn"))
        << text;

    ASSERT_EQ(1, RunUpdate(f, updateB, b, nt));
    EXPECT_EQ("the product's 0_a", ReadFile(installed.File("0_a.dll")));
    EXPECT_EQ(before, PendingLines(f));

    Restart(f.windows.Path());
    EXPECT_EQ("old a", ReadFile(installed.File("a.dll")));
    EXPECT_EQ("the product's 0_a", ReadFile(installed.File("0_a.dll")));
}

// Two runs of an update that waits for the restart, before it: the second
// run's move for a target takes the place of the first's, whose copy goes,
// rather than the restart moving two copies in turn and leaving one behind.
TEST_P(StagingAcrossRunsTest, ALaterRunsMoveForTheRestartReplacesTheEarlierOne)
{
    const bool nt = GetParam();
    RunFixture f;
    TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    installed.Write("a.dll", "old a");
    installed.Write("b.dll", "old b");
    const std::string update = Update(installed.Path(), 1, "a.dll, b.dll");
    ASSERT_EQ(1, RunUpdate(f, f.dir, update, nt));
    ASSERT_EQ(2u, PendingLines(f).size());
    ASSERT_EQ(1, RunUpdate(f, f.dir, update, nt));

    const std::vector<std::string> pending = PendingLines(f);
    ASSERT_EQ(2u, pending.size());
    EXPECT_NE(std::string::npos, pending[0].find("1_a.dll") + pending[0].find("1_A.DLL") + 1);
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(installed.File("0_b.dll").c_str()));
    EXPECT_EQ("new a", ReadFile(installed.File("1_a.dll")));
    // The spent claims went with their copies.
    EXPECT_EQ((std::vector<std::string>{installed.File("1_a.dll"), installed.File("1_b.dll")}),
              vt::CStagingList(f.context).Read(f.context.rules));

    Restart(f.windows.Path());
    EXPECT_EQ("new a", ReadFile(installed.File("a.dll")));
    EXPECT_EQ("new b", ReadFile(installed.File("b.dll")));
    EXPECT_FALSE(vt::PathExists(installed.File("1_a.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(installed.File("1_b.dll").c_str()));
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, StagingAcrossRunsTest, testing::Values(true, false));

// A target that work pending for the restart moves or deletes (another
// installer's, or an earlier update's) is never replaced without a word: the
// restart would carry the new file over another, or take it away.
TEST(StagingSweepTest, ATargetThePendingWorkMovesOrDeletesFails)
{
    struct Case {
        const char* what;
        bool nt;
        bool deletes;
        const char* said;
    } const cases[] = {
        {"NT: moved onto another file", true, false, "it is to be moved onto "},
        {"NT: deleted", true, true, "it is to be deleted (a delayed move)"},
        {"98: moved onto another file", false, false, "(a [Rename] line of Wininit.ini)"},
        {"98: deleted", false, true, "it is to be deleted (a [Rename] line of Wininit.ini)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt_test::CheckFixture f;
        TempDir installed;
        f.dir.Write("x.dll", "new x");
        const std::string target = installed.Write("x.dll", "old x");
        installed.Write("y.dll", "old y");
        const std::string onto = c.deletes ? std::string() : installed.File("y.dll");
        if (c.nt) {
            ASSERT_TRUE(MoveFileExA(target.c_str(), c.deletes ? nullptr : onto.c_str(),
                                    MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
        } else {
            EXPECT_TRUE(vt::WriteProfileLine(f.windows.File("Wininit.ini").c_str(), "Rename",
                                             c.deletes ? "NUL" : vt::ShortPath(onto).c_str(),
                                             vt::ShortPath(target).c_str()));
        }
        const std::string update = Update(installed.Path(), 0, "x.dll");
        EXPECT_EQ(2, RunUpdate(f, f.dir, update, c.nt));
        EXPECT_EQ("old x", ReadFile(target));
        EXPECT_FALSE(vt::PathExists(installed.File("0_x.dll").c_str()));

        const std::string text = vtcheck::RenderText(
            f.CheckFile(f.dir.File("u.ini"), c.nt ? 0x13 : 0x02, c.nt));
        EXPECT_NE(std::string::npos, text.find("target-is-pending-source: [1] \"x.dll\": " + target))
            << text;
        EXPECT_NE(std::string::npos, text.find(c.said)) << text;
        Restart(f.windows.Path());
    }
}

// A list edited by hand, or left by an earlier version in the old form, names
// files this updater never made: a run in which nothing applies deletes none.
TEST(StagingSweepTest, FilesTheListCannotProveAreKept)
{
    RunFixture f;
    TempDir data;
    TempDir installed;
    const std::string report = data.Write("report.doc", "a letter");
    const std::string product = installed.Write("a.dll", "the product's a");
    const std::string winIni = f.windows.Write("win.ini", "[windows]\r\n");
    const std::string looksOurs = installed.Write("0_a.dll", "not ours");
    vt::CStagingClaim forged = ClaimOf(looksOurs, installed.File("a.dll"));
    forged.stamp.size += 1;
    std::string list = report + "\r\n" + product + "\r\n" + winIni + "\r\n";
    list += vt::ClaimLine(ClaimOf(report, report)) + vt::ClaimLine(ClaimOf(winIni, winIni)) +
            vt::ClaimLine(forged);
    f.windows.Write("VtStaged.lst", list);
    f.Reg(vt::kGen2VersionKey, "", "2.00");  // nothing applies
    f.dir.Write("a.dll", "new a");
    ASSERT_EQ(0, RunUpdate(f, f.dir, Update(installed.Path(), 0, "a.dll"), true));

    EXPECT_EQ("a letter", ReadFile(report));
    EXPECT_EQ("the product's a", ReadFile(product));
    EXPECT_EQ("[windows]\r\n", ReadFile(winIni));
    EXPECT_EQ("not ours", ReadFile(looksOurs));
    EXPECT_FALSE(vt::PathExists(f.windows.File("VtStaged.lst").c_str()));  // every line dropped
}

// Wininit.ini's [Rename] section read whole, however long: a copy it names
// stays. One it cannot read leaves every listed file in place.
TEST(StagingSweepTest, NothingGoesWhileThePendingWorkIsNotReadWhole)
{
    RunFixture f;
    TempDir installed;
    installed.Write("a.dll", "old a");
    const std::string waiting = installed.Write("0_a.dll", "waits for the restart");
    const std::string leftover = installed.Write("1_a.dll", "left by a stopped run");
    const vt::CStagingList list(f.context);
    ASSERT_TRUE(list.Add({ClaimOf(waiting, installed.File("a.dll")),
                          ClaimOf(leftover, installed.File("a.dll"))}));
    // Other installers' lines first, far past the 32 KiB the profile functions read.
    std::string wininit = "[Rename]\r\n";
    for (int i = 0; i < 1200; ++i)
        wininit += "C:\\OTHER\\VENDOR\\F" + std::to_string(i) + ".DLL=C:\\OTHER\\VENDOR\\0_F" +
                   std::to_string(i) + ".DLL\r\n";
    wininit += vt::ShortPath(installed.File("a.dll")) + "=" + vt::ShortPath(waiting) + "\r\n";
    const std::string wininitFile = f.windows.Write("Wininit.ini", wininit);

    {
        vt::CKernelHandle locked(CreateFileA(wininitFile.c_str(), GENERIC_READ, 0, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(locked.IsValid());
        const vt::CSweepPlan plan = vt::PlanSweep(f.context);
        EXPECT_TRUE(plan.toRemove.empty());
        EXPECT_EQ("Wininit.ini cannot be read whole", plan.pendingUnreadable);
        vt::SweepStagingLeftovers(f.context);
        EXPECT_TRUE(vt::PathExists(leftover.c_str()));
        EXPECT_TRUE(vt::PathExists(waiting.c_str()));
    }

    vt::SweepStagingLeftovers(f.context);
    EXPECT_FALSE(vt::PathExists(leftover.c_str()));
    EXPECT_EQ("waits for the restart", ReadFile(waiting));
    EXPECT_EQ(std::vector<std::string>{waiting}, list.Read(f.context.rules));
}

// Vtcheck tells what the next run's sweep would remove, and fails a section
// whose target is a copy waiting for the restart.
TEST(StagingSweepTest, VtcheckTellsTheNextSweep)
{
    vt_test::CheckFixture f;
    const std::string leftover = f.product.Write("0_a.dll", "left by a stopped run");
    const std::string waiting = f.product.Write("0_b.dll", "waits for the restart");
    const std::string other = f.product.Write("1_a.dll", "the product's own");
    vt::CStagingClaim forged = ClaimOf(other, f.product.File("a.dll"));
    forged.stamp.lastWrite += 100000000ULL;  // ten seconds off
    ASSERT_TRUE(vt::CStagingList(f.context).Add(
        {ClaimOf(leftover, f.product.File("a.dll")), ClaimOf(waiting, f.product.File("b.dll")),
         forged}));
    f.product.Write("b.dll", "old b");
    EXPECT_TRUE(vt::WriteProfileLine(f.windows.File("Wininit.ini").c_str(), "Rename",
                                     vt::ShortPath(f.product.File("b.dll")).c_str(),
                                     vt::ShortPath(waiting).c_str()));
    f.dir.Write("0_b.dll", "new");
    const vtcheck::CCheckReport report = f.Check(
        "[1]\r\nMethod=path\r\npath=" + f.product.Path() + "\r\nAvailableVer=3\r\nFile=0_b.dll\r\n");

    const std::string text = vtcheck::RenderText(report);
    EXPECT_NE(std::string::npos, text.find("the next run's sweep would remove 1 file(s)")) << text;
    EXPECT_NE(std::string::npos,
              text.find(leftover + ": removed: a copy this updater made, used by no restart"))
        << text;
    EXPECT_NE(std::string::npos, text.find(waiting + ": kept: the next restart is to use it"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find(other + ": line dropped, file kept: it is not the copy this updater made"))
        << text;
    ASSERT_EQ(1u, report.sections.size());
    ASSERT_EQ(1u, report.sections.At(0).files.size());
    EXPECT_EQ(vt::FileProblem::TargetIsPendingCopy, report.sections.At(0).files[0].problem);
    EXPECT_EQ(2, report.result);
    const std::string json = vtcheck::RenderJson(report, CP_ACP);
    EXPECT_NE(std::string::npos, json.find("\"wouldRemove\"")) << json;
    EXPECT_NE(std::string::npos, json.find("\"not-proved\"")) << json;
    // Telling changed nothing.
    EXPECT_TRUE(vt::PathExists(leftover.c_str()));
    EXPECT_TRUE(vt::PathExists(other.c_str()));
}

} // namespace
