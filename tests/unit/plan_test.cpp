#include <gtest/gtest.h>

#include <string>

#include "common/product_keys.h"
#include "tests/unit/gate_fixture.h"

namespace {

using vt_test::GateFixture;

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
        GateFixture f;
        f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0.1.0", "", "");
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.dir.Path());
        f.Reg(std::string(vt::kDevicesKey) + "\\VT-420", "MDL", "VT-420");
        f.Reg(std::string(vt::kDevicesKey) + "\\VT-420", "Port", "LPT1");
        f.dir.Write("VtAbout.ini", "[Version]\r\nRelease=4010a\r\n");
        f.Control(std::string("[1]\r\nMethod=path\r\npath=C:\\x\r\n") + c.lines);
        const vt::CSectionPlan plan = f.lib.PlanSection("1");
        EXPECT_FALSE(plan.fits) << c.lines;
        EXPECT_EQ(c.reason, plan.whySkipped) << c.lines;
    }
}

TEST(PlanTest, ASectionThatFitsShowsItsDestinationAndFilesWithoutTouchingThem)
{
    GateFixture f;
    vt_test::TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.Reg("Software\\VtDest", "Folder", installed.Path());
    installed.Write("a.dll", "old");
    installed.Write("0_a.dll", "earlier staging copy");
    f.dir.Write("a.dll", "new");
    f.Control("[Control]\r\nReboot=1\r\n[1]\r\nMethod=path\r\npath=%2%\r\nAvailableVer=3\r\n"
              "File=a.dll, gone.dll, *.dll\r\n"
              "[2]\r\nMethod=registry\r\nregistry=HKEY_LOCAL_MACHINE,Software\\VtDest,Folder\r\n");
    f.lib.m_nReboot = 1;
    f.lib.m_bNtPlatform = true;
    const vt::CSectionPlan plan = f.lib.PlanSection("1");
    ASSERT_TRUE(plan.fits);
    ASSERT_TRUE(plan.destinationFound);
    EXPECT_EQ(installed.Path(), plan.destination);
    const vt::CStringArray notes = {
        "[1] path=%2%",
        "  [2] registry=HKEY_LOCAL_MACHINE,Software\\VtDest,Folder",
        "  registry HKEY_LOCAL_MACHINE\\Software\\VtDest value \"Folder\" = \"" + installed.Path() +
            "\"",
        "%2% = \"" + installed.Path() + "\"",
    };
    EXPECT_EQ(notes, plan.destinationNotes);
    ASSERT_EQ(3u, plan.files.size());
    const vt::CFilePlan& a = plan.files[0];
    EXPECT_EQ(f.dir.File("a.dll"), a.source);
    EXPECT_TRUE(a.sourceFound);
    EXPECT_EQ(3u, a.sourceSize);
    EXPECT_EQ(installed.File("a.dll"), a.target);
    EXPECT_EQ(installed.File("1_a.dll"), a.staging);
    EXPECT_EQ(vt::ReplaceMechanism::MoveAtRestart, a.mechanism);
    EXPECT_EQ("", a.problem);
    EXPECT_EQ("the source file is missing", plan.files[1].problem);
    EXPECT_EQ("the file name holds a wildcard character", plan.files[2].problem);
    EXPECT_FALSE(plan.CanSucceed());
    // Nothing was done.
    EXPECT_EQ("old", vt_test::ReadFile(installed.File("a.dll")));
    EXPECT_FALSE(f.lib.FileExists(installed.File("1_a.dll").c_str()));
}

} // namespace
