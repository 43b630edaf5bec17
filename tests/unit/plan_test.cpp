#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/decide/section_plan.h"
#include "engine/decide/space_cost.h"
#include "platform/files.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::RunFixture;

TEST(PlanTest, ASkippedSectionSaysWhichCheckFailedAndWhy)
{
    struct Case { const char* lines; const char* reason; };
    const Case cases[] = {
        {"OS=95, 98\r\nAvailableVer=*\r\n",
         "OS list \"95\", \"98\" does not name this system (XP, code 19)"},
        {"OS=\r\n", "OS is present but empty: it names no system"},
        {"", "no AvailableVer: the section never applies"},
        {"AvailableVer=4.1, 5*\r\n",
         "installed version \"4010\" (generation 3, from VtAbout.ini Release \"4010a\") matches "
         "none of \"4.1\", \"5*\""},
        {"AvailableVer=4*\r\nPort=USB\r\n",
         "no registered device with port beginning with one of \"USB\""},
        {"AvailableVer=4*\r\nMDL=VT-9\r\n",
         "no registered device with MDL equal to one of \"VT-9\""},
    };
    for (const Case& c : cases) {
        RunFixture f;
        f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0.1.0", "", "");
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.dir.Path());
        f.Reg(std::string(vt::kDevicesKey) + "\\VT-420", "MDL", "VT-420");
        f.Reg(std::string(vt::kDevicesKey) + "\\VT-420", "Port", "LPT1");
        f.dir.Write("VtAbout.ini", "[Version]\r\nRelease=4010a\r\n");
        f.Control(std::string("[1]\r\nMethod=path\r\npath=C:\\x\r\n") + c.lines);
        const vt::CSectionPlan plan = f.PlanSection();
        EXPECT_FALSE(plan.applies) << c.lines;
        EXPECT_EQ(c.reason, plan.whySkipped) << c.lines;
    }
}

TEST(PlanTest, ASectionThatFitsShowsItsDestinationAndFilesWithoutTouchingThem)
{
    RunFixture f;
    vt_test::TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.Reg("Software\\VtDest", "Folder", installed.Path());
    installed.Write("a.dll", "old");
    installed.Write("0_a.dll", "earlier staging copy");
    f.dir.Write("a.dll", "new");
    f.Control("[Control]\r\nReboot=1\r\n[1]\r\nMethod=path\r\npath=%2%\r\nAvailableVer=3\r\n"
              "File=a.dll, gone.dll, *.dll\r\n"
              "[2]\r\nMethod=registry\r\nregistry=HKEY_LOCAL_MACHINE,Software\\VtDest,Folder\r\n");
    f.context.reboot = 1;
    f.context.ntPlatform = true;
    const vt::CSectionPlan plan = f.PlanSection();
    ASSERT_TRUE(plan.applies);
    ASSERT_TRUE(plan.destinationFound);
    EXPECT_EQ(installed.Path(), plan.destination);
    const std::vector<std::string> notes = {
        "[1] path=%2%",
        "  [2] registry=HKEY_LOCAL_MACHINE,Software\\VtDest,Folder",
        "  registry HKEY_LOCAL_MACHINE\\Software\\VtDest value \"Folder\" = \"" + installed.Path() +
            "\"",
        "%2% = \"" + installed.Path() + "\"",
    };
    EXPECT_EQ(notes, plan.destinationTrace.notes);
    ASSERT_EQ(3u, plan.files.size());
    const vt::CFilePlan& a = plan.files[0];
    EXPECT_EQ(f.dir.File("a.dll"), a.source);
    EXPECT_TRUE(a.sourceFound);
    EXPECT_EQ(3u, a.sourceSize);
    EXPECT_EQ(installed.File("a.dll"), a.target);
    EXPECT_EQ(installed.File("1_a.dll"), a.staging);
    EXPECT_EQ(vt::ReplaceMechanism::MoveAtRestart, a.mechanism);
    EXPECT_EQ(vt::FileProblem::None, a.problem);
    EXPECT_EQ(vt::FileProblem::SourceMissing, plan.files[1].problem);
    EXPECT_EQ(vt::FileProblem::Wildcard, plan.files[2].problem);
    EXPECT_FALSE(plan.CanSucceed());
    // Nothing was done.
    EXPECT_EQ("old", vt_test::ReadFile(installed.File("a.dll")));
    EXPECT_FALSE(vt::PathExists(installed.File("1_a.dll").c_str()));
}

} // namespace

namespace {

// A section is planned whole before any file is copied: each file's plan sees
// what the files before it will have done, and the run does exactly that.
TEST(PlanTest, EachFileIsPlannedOnTheDiskTheFilesBeforeItLeave)
{
    struct Case {
        const char* what;
        bool nt;
        int reboot;
        std::vector<std::string> stagings;  // the staging name of each item, in order
        std::vector<vt::ReplaceMechanism> mechanisms;
        std::vector<std::string> asides;  // where what a target replaced now held is kept
    };
    using M = vt::ReplaceMechanism;
    const Case cases[] = {
        // Both copies wait for the restart beside the target: two names.
        {"NT, at restart", true, 1, {"0_a.dll", "1_a.dll", "0_b.dll"},
         {M::MoveAtRestart, M::MoveAtRestart, M::MoveAtRestart}, {"", "", ""}},
        // Every copy is made before the first target is replaced, and what a
        // target replaced at once held is kept until the run ends: no name is
        // free again within the run.
        {"NT, at once", true, 0, {"0_a.dll", "2_a.dll", "0_b.dll"},
         {M::MoveNow, M::MoveNow, M::MoveNow}, {"1_a.dll", "3_a.dll", ""}},
        // Without NT a target that is not there yet is put in place at once.
        {"9x, at restart", false, 1, {"0_a.dll", "1_a.dll", "0_b.dll"},
         {M::WininitRename, M::WininitRename, M::DeleteAndMoveNow}, {"", "", ""}},
        {"9x, at once", false, 0, {"0_a.dll", "2_a.dll", "0_b.dll"},
         {M::DeleteAndMoveNow, M::DeleteAndMoveNow, M::DeleteAndMoveNow},
         {"1_a.dll", "3_a.dll", ""}},
    };
    for (const Case& c : cases) {
        RunFixture f;
        vt_test::TempDir installed;
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        installed.Write("a.dll", "old");
        f.dir.Write("a.dll", "new a");
        f.dir.Write("sub\\a.dll", "new sub a");
        f.dir.Write("b.dll", "new b");
        f.Control("[1]\r\nMethod=path\r\npath=" + installed.Path() +
                  "\\New\r\nAvailableVer=3\r\nFile=a.dll, sub\\a.dll, b.dll\r\n");
        installed.Write("New\\a.dll", "old");
        f.context.ntPlatform = c.nt;
        f.context.reboot = c.reboot;
        const vt::CSectionPlan plan = f.PlanSection();
        ASSERT_EQ(3u, plan.files.size()) << c.what;
        for (size_t i = 0; i < plan.files.size(); ++i) {
            EXPECT_EQ(installed.File("New\\" + c.stagings[i]), plan.files[i].staging)
                << c.what << " " << i;
            EXPECT_EQ(c.mechanisms[i], plan.files[i].mechanism) << c.what << " " << i;
            EXPECT_EQ(c.asides[i].empty() ? "" : installed.File("New\\" + c.asides[i]),
                      plan.files[i].keptAs)
                << c.what << " " << i;
        }
    }
}

TEST(PlanTest, AFolderMadeForOneFileIsThereForTheNext)
{
    RunFixture f;
    vt_test::TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    f.dir.Write("b.dll", "new b");
    f.Control("[1]\r\nMethod=path\r\npath=" + installed.Path() +
              "\\Made\r\nAvailableVer=3\r\nFile=a.dll, b.dll\r\n");
    const vt::CSectionPlan plan = f.PlanSection();
    ASSERT_EQ(2u, plan.files.size());
    EXPECT_EQ(vt::FolderState::WillBeMade, plan.files[0].folderState);
    EXPECT_EQ(vt::FolderState::Present, plan.files[1].folderState);
    EXPECT_TRUE(plan.CanSucceed());
    EXPECT_FALSE(vt::PathExists(installed.File("Made").c_str()));  // planning made nothing
}

// What a file keeps of its target, and the room that costs, is decided on the
// disk as the files before it leave it: a target an earlier section makes is
// kept with that section's bytes, not with what the disk holds before the run.
TEST(PlanTest, TheKeptCopyIsCostedAndStampedAsTheDiskWillBe)
{
    enum class Target { Now, Planned, Absent };
    struct Case {
        const char* what;
        bool nt;
        Target target;
        vt::KeepBy keptBy;       // the last file's
        DWORD keptSize;          // what the last file keeps of its target
        ULONGLONG need;          // the room the last file's copies take, bytes
    };
    using K = vt::KeepBy;
    const Case cases[] = {
        {"NT, there now", true, Target::Now, K::SecondName, 700, 500 + 700},
        {"NT, made by [1]", true, Target::Planned, K::SecondName, 1000, 500 + 1000},
        {"NT, absent", true, Target::Absent, K::Nothing, 0, 500},
        {"98, there now", false, Target::Now, K::Copy, 700, 500 + 700},
        {"98, made by [1]", false, Target::Planned, K::Copy, 1000, 500 + 1000},
        {"98, absent", false, Target::Absent, K::Nothing, 0, 500},
    };
    for (const Case& c : cases) {
        RunFixture f;
        vt_test::TempDir installed;
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        if (c.target == Target::Now)
            installed.Write("a.dll", std::string(700, 'o'));
        f.dir.Write("One\\a.dll", std::string(1000, '1'));
        f.dir.Write("Two\\a.dll", std::string(500, '2'));
        const std::string section = "Method=path\r\npath=" + installed.Path() + "\r\nAvailableVer=3\r\n";
        std::string control = "[Control]\r\nReboot=0\r\n";
        if (c.target == Target::Planned)
            control += "[1]\r\n" + section + "File=One\\a.dll\r\n[2]\r\n";
        else
            control += "[1]\r\n";
        control += section + "File=Two\\a.dll\r\n";
        f.Control(control);
        f.context.ntPlatform = c.nt;
        f.context.reboot = 0;
        const vt::CMachineFacts machine = f.Machine();
        vt::CRunPlanner planner(f.context, machine);
        vt::CSectionPlans plans;
        plans.Add(planner.Plan(f.Entry("1"), f.Reader()));
        if (c.target == Target::Planned)
            plans.Add(planner.Plan(f.Entry("2"), f.Reader()));
        const vt::CSectionPlan& last = *plans.Whole(plans.size() - 1);
        ASSERT_EQ(1u, last.files.size()) << c.what;
        const vt::CFilePlan& file = last.files[0];
        ASSERT_TRUE(file.WillBeTried()) << c.what;
        EXPECT_EQ(c.keptBy, file.keptBy) << c.what;
        EXPECT_EQ(c.keptBy != K::Nothing, !file.keptAs.empty()) << c.what;
        EXPECT_EQ(c.keptSize, file.targetSize) << c.what;
        // The claim of the kept copy proves it by the stamp of what it keeps.
        vt::CFileStamp expected;
        if (c.target == Target::Now) {
            ASSERT_TRUE(vt::ReadFileStamp(installed.File("a.dll").c_str(), expected));
        }
        if (c.target == Target::Planned) {
            ASSERT_TRUE(vt::ReadFileStamp(f.dir.File("One\\a.dll").c_str(), expected));
        }
        EXPECT_EQ(expected.size, file.targetStamp.size) << c.what;
        EXPECT_EQ(expected.lastWrite, file.targetStamp.lastWrite) << c.what;
        EXPECT_EQ(c.need, vt::CopiesNeed(file, 0)) << c.what;
        // The run as a whole: every copy on the one volume, in whole clusters.
        const std::vector<vt::CVolumeCost> volumes = vt::CostRun(plans, f.context);
        ASSERT_EQ(1u, volumes.size()) << c.what;
        const ULONGLONG cluster = volumes[0].space.clusterBytes != 0 ? volumes[0].space.clusterBytes : 1;
        const auto clusters = [cluster](ULONGLONG bytes) { return (bytes + cluster - 1) / cluster * cluster; };
        const ULONGLONG expectedNeed = (c.target == Target::Planned ? clusters(1000) : 0) +
                                       clusters(500) + clusters(c.keptSize);
        EXPECT_EQ(expectedNeed, volumes[0].needed) << c.what;
    }
}

} // namespace
