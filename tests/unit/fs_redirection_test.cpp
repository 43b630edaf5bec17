// A 32-bit program on 64-bit Windows: what it names in the system folder lives
// in the 32-bit system folder, and a plan names every file where it really is.
#include <gtest/gtest.h>

#include <string>

#include "common/product_keys.h"
#include "common/text_lines.h"
#include "engine/decide/file_plan.h"
#include "engine/tell/plan_text.h"
#include "platform/fs_redirection.h"
#include "tests/unit/run_fixture.h"

namespace {

vt::CFsRedirection Wow64(DWORD major, DWORD minor)
{
    vt::CFsRedirection redirection;
    redirection.active = true;
    redirection.windowsDir = "C:\\Windows";
    redirection.systemDir = "C:\\Windows\\system32";
    redirection.wow64Dir = "C:\\Windows\\SysWOW64";
    redirection.major = major;
    redirection.minor = minor;
    return redirection;
}

TEST(FsRedirectionTest, PathsInTheSystemFolderLeadToThe32BitSystemFolder)
{
    struct Case {
        DWORD major, minor;
        const char* path;
        const char* real;
    };
    const Case cases[] = {
        {6, 1, "C:\\Windows\\system32", "C:\\Windows\\SysWOW64"},
        {6, 1, "C:\\Windows\\system32\\", "C:\\Windows\\SysWOW64"},
        {6, 1, "C:\\Windows\\system32\\drivers", "C:\\Windows\\SysWOW64\\drivers"},
        {6, 1, "c:\\WINDOWS\\System32\\Drivers\\a.sys", "C:\\Windows\\SysWOW64\\Drivers\\a.sys"},
        {6, 1, "C:\\Windows\\system32/drivers", "C:\\Windows\\SysWOW64\\drivers"},
        {6, 1, "C:\\Windows\\system32\\\\drivers", "C:\\Windows\\SysWOW64\\drivers"},
        // Only the folder itself, not a folder whose name begins like it.
        {6, 1, "C:\\Windows\\system32x\\a.dll", "C:\\Windows\\system32x\\a.dll"},
        {6, 1, "C:\\Windows\\a.dll", "C:\\Windows\\a.dll"},
        {6, 1, "C:\\Program Files\\Vantrel", "C:\\Program Files\\Vantrel"},
        {6, 1, "", ""},
        // The subfolders every process shares are left alone.
        {6, 1, "C:\\Windows\\system32\\catroot\\x.cat", "C:\\Windows\\system32\\catroot\\x.cat"},
        {6, 1, "C:\\Windows\\system32\\catroot2", "C:\\Windows\\system32\\catroot2"},
        {6, 1, "C:\\Windows\\system32\\drivers\\etc\\hosts", "C:\\Windows\\system32\\drivers\\etc\\hosts"},
        {6, 1, "C:\\Windows\\system32\\drivers/ETC", "C:\\Windows\\system32\\drivers/ETC"},
        {6, 1, "C:\\Windows\\system32\\drivers\\\\etc\\hosts", "C:\\Windows\\system32\\drivers\\\\etc\\hosts"},
        {6, 1, "C:\\Windows\\system32\\LogFiles", "C:\\Windows\\system32\\LogFiles"},
        {6, 1, "C:\\Windows\\system32\\spool\\drivers", "C:\\Windows\\system32\\spool\\drivers"},
        {6, 1, "C:\\Windows\\system32\\DriverStore\\a.inf", "C:\\Windows\\system32\\DriverStore\\a.inf"},
        // ... but only those: a name that merely begins like one is redirected.
        {6, 1, "C:\\Windows\\system32\\spooler", "C:\\Windows\\SysWOW64\\spooler"},
        {6, 1, "C:\\Windows\\system32\\drivers\\etcetera", "C:\\Windows\\SysWOW64\\drivers\\etcetera"},
        // Before Windows 7 the driver store was redirected too.
        {6, 0, "C:\\Windows\\system32\\DriverStore\\a.inf", "C:\\Windows\\SysWOW64\\DriverStore\\a.inf"},
        {5, 2, "C:\\Windows\\system32\\DriverStore", "C:\\Windows\\SysWOW64\\DriverStore"},
        {5, 2, "C:\\Windows\\system32\\spool", "C:\\Windows\\system32\\spool"},
        // The last known good configuration's system folder.
        {6, 1, "C:\\Windows\\lastgood\\system32\\a.dll", "C:\\Windows\\lastgood\\SysWOW64\\a.dll"},
        {6, 1, "C:\\Windows\\lastgood\\a.dll", "C:\\Windows\\lastgood\\a.dll"},
        // Sysnative, the real system folder as a 32-bit program reaches it, is
        // that folder by its own name, which the restart finds, however spelt.
        {6, 1, "C:\\Windows\\Sysnative\\vtnat.dll", "C:\\Windows\\system32\\vtnat.dll"},
        {6, 1, "C:\\WINDOWS\\SYSNATIVE", "C:\\Windows\\system32"},
        {6, 1, "c:\\windows\\sysnative\\drivers\\etc", "C:\\Windows\\system32\\drivers\\etc"},
        {5, 2, "C:\\Windows\\Sysnative/drivers", "C:\\Windows\\system32\\drivers"},
        {6, 1, "C:\\Windows\\Sysnativex\\a.dll", "C:\\Windows\\Sysnativex\\a.dll"},
    };
    const vt::CCharRules rules;
    for (const Case& c : cases)
        EXPECT_EQ(c.real, Wow64(c.major, c.minor).RealPath(c.path, rules)) << c.path;
}

TEST(FsRedirectionTest, WithoutWow64EveryPathIsWhereItIsNamed)
{
    const vt::CCharRules rules;
    vt::CFsRedirection inactive = Wow64(6, 1);
    inactive.active = false;
    EXPECT_EQ("C:\\Windows\\system32\\drivers", inactive.RealPath("C:\\Windows\\system32\\drivers", rules));
    // Active but without a 32-bit system folder to name: nothing can be mapped.
    vt::CFsRedirection unnamed = Wow64(6, 1);
    unnamed.wow64Dir.clear();
    EXPECT_EQ("C:\\Windows\\system32\\a.dll", unnamed.RealPath("C:\\Windows\\system32\\a.dll", rules));
}

TEST(FsRedirectionTest, ADoubleByteTrailByteIsNeverTakenForASeparator)
{
    // In code page 932, 0x95 0x5C is one character whose trail byte is '\': a
    // system folder may end in it, and a name that only begins like it is
    // another folder.
    vt::CFsRedirection redirection = Wow64(6, 1);
    redirection.systemDir = "C:\\W\x95\\";
    const vt::CCharRules rules(932);
    EXPECT_EQ("C:\\Windows\\SysWOW64\\a", redirection.RealPath("C:\\W\x95\\\\a", rules));
    EXPECT_EQ("C:\\Windows\\SysWOW64", redirection.RealPath("C:\\W\x95\\", rules));
    EXPECT_EQ("C:\\W\x95\\a", redirection.RealPath("C:\\W\x95\\a", rules));
}

// A plan on a machine whose system folder is redirected: the test's own
// folders stand for the system folder and the 32-bit one.
TEST(FsRedirectionTest, APlanNamesEveryFileWhereItReallyLandsAndSaysSo)
{
    vt_test::RunFixture f;
    vt_test::TempDir system;
    vt_test::TempDir wow64;
    wow64.Write("drivers\\vtusb.sys", "old");
    f.dir.Write("Sys\\vtusb.sys", "new");
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.context.redirection.active = true;
    f.context.redirection.systemDir = system.Path();
    f.context.redirection.wow64Dir = wow64.Path();
    f.context.redirection.major = 6;
    f.context.redirection.minor = 1;
    f.context.reboot = 1;
    f.Control("[1]\r\nMethod=path\r\npath=" + system.Path() +
              "\\drivers\r\nAvailableVer=3\r\nFile=Sys\\vtusb.sys\r\n");
    const vt::CSectionPlan plan = f.PlanSection();
    ASSERT_TRUE(plan.applies);
    EXPECT_EQ(system.File("drivers"), plan.destination);
    EXPECT_EQ(wow64.File("drivers"), plan.landingFolder);
    ASSERT_EQ(1u, plan.files.size());
    const vt::CFilePlan& file = plan.files[0];
    EXPECT_EQ(wow64.File("drivers\\vtusb.sys"), file.target);
    EXPECT_TRUE(file.targetFound);  // found where it really is
    EXPECT_EQ(wow64.File("drivers\\0_vtusb.sys"), file.staging);
    EXPECT_EQ(vt::ReplaceMechanism::MoveAtRestart, file.mechanism);

    vt::CTextLines text;
    vt::AddSectionText(text, plan);
    const std::string shown = text.Text();
    EXPECT_NE(std::string::npos, shown.find("destination: " + system.File("drivers")));
    EXPECT_NE(std::string::npos, shown.find("files land in: " + wow64.File("drivers")));

    // An update folder in the system folder is the 32-bit one too: its files
    // are read where they really are.
    const std::string controlDir = f.context.controlDir;
    f.context.controlDir = system.File("upd");
    std::string source;
    ASSERT_TRUE(vt::ItemSourcePath("Sys\\vtusb.sys", f.context, source));
    EXPECT_EQ(wow64.File("upd\\Sys\\vtusb.sys"), source);
    f.context.controlDir = controlDir;

    // Where nothing is redirected, nothing more is said.
    f.context.redirection.active = false;
    const vt::CSectionPlan plain = f.PlanSection();
    EXPECT_EQ(plain.destination, plain.landingFolder);
    vt::CTextLines plainText;
    vt::AddSectionText(plainText, plain);
    EXPECT_EQ(std::string::npos, plainText.Text().find("land in"));
}

} // namespace
