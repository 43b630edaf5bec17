// The detection script's facts check held against Vtcheck --detect: a script
// written on one machine answers as --detect does on that machine, and gives no
// answer at all (its exit code, nothing on standard output) on a machine of
// another kind, where its plan is not that machine's.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/product_keys.h"
#include "tests/unit/detection_script_eval.h"
#include "tests/unit/sha256_text.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/detection/detection_script.h"

namespace {

using vt_test::CheckFixture;
using vt_test::HexOf;

constexpr char kToolsKey[] = "Software\\Vantrel Tools";

// [1] for every machine, [2] only on XP, into the folder a registry value
// names, [3] only where a VT-420 is registered on a USB port.
// hashes and sections: more of each.
std::string Control(const std::string& hashes = "", const std::string& sections = "")
{
    return "[Hashes]\r\nBin\\VtCore.dll=" + HexOf("core b") + "\r\nvtusb.sys=" + HexOf("usb b") +
           "\r\nVtView.exe=" + HexOf("view b") + "\r\n" + hashes +
           "[1]\r\nMethod=path\r\npath=%APPDIR%\\Bin\r\nAvailableVer=4.0.1.*,3\r\nFile=Bin\\VtCore.dll\r\n"
           "[2]\r\nMethod=registry\r\nregistry=HKEY_LOCAL_MACHINE," + std::string(kToolsKey) +
           ",Folder\r\nOS=XP\r\nAvailableVer=4.0.1.*,3\r\nFile=vtusb.sys\r\n"
           "[3]\r\nMethod=path\r\npath=%APPDIR%\r\nMDL=VT-420\r\nPort=USB\r\nAvailableVer=4.0.1.*,3\r\n"
           "File=VtView.exe\r\n" + sections;
}

void DeleteKey(CheckFixture& f, const std::string& key)
{
    HKEY parent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(f.Root(), key.c_str(), 0, KEY_ALL_ACCESS, &parent));
    char name[256];
    DWORD n = sizeof name;
    while (RegEnumKeyExA(parent, 0, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        RegDeleteKeyA(parent, name);
        n = sizeof name;
    }
    RegCloseKey(parent);
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(f.Root(), key.c_str()));
}

// Windows as a test machine is: the code the checks go by and the record it is made from.
struct Windows {
    int code;
    bool nt;
    vtcheck::CWindowsRecord record;
    const char* fact;
};
const Windows kXp{0x13, true, {5, 1, 2}, "5.1 2"};
const Windows k98{0x02, false, {4, 10, 1}, "4.10 1"};

// XP, generation 3 (its About file says 4010), a VT-420 on USB001, and the
// tools folder registered.
void WriterMachine(CheckFixture& f)
{
    DeleteKey(f, vt::kGen2VersionKey);
    f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0.1", "Installed", "1");
    f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.product.Path());
    f.product.Write("VtAbout.ini", "[Version]\r\nRelease=4010\r\n");
    f.Reg(std::string(vt::kDevicesKey) + "\\VT-420 USB", "MDL", "VT-420");
    f.Reg(std::string(vt::kDevicesKey) + "\\VT-420 USB", "Port", "USB001");
    f.Reg(kToolsKey, "Folder", f.product.File("Tools"));
    f.product.Write("Bin\\keep.txt", "");
    f.product.Write("Tools\\keep.txt", "");
    f.dir.Write("Bin\\VtCore.dll", "core b");
    f.dir.Write("vtusb.sys", "usb b");
    f.dir.Write("VtView.exe", "view b");
}

void Install(CheckFixture& f, bool usb, bool view)
{
    f.product.Write("Bin\\VtCore.dll", "core b");
    if (usb)
        f.product.Write("Tools\\vtusb.sys", "usb b");
    if (view)
        f.product.Write("VtView.exe", "view b");
}

TEST(VtcheckScriptFactsTest, AScriptAnswersAsDetectOnItsKindOfMachineAndNotAtAllOnAnother)
{
    struct Case {
        const char* what;
        Windows windows;                               // of the machine running the script
        std::function<void(CheckFixture&)> becomes;    // from the machine it was written on
        const char* differs;                           // the fact that differs; null: none does
        bool detectUnchanged;                          // --detect's answer there
    };
    const Case cases[] = {
        {"the same machine, the update not run", kXp, [](CheckFixture&) {}, nullptr, false},
        {"the same machine, half the update's files there", kXp,
         [](CheckFixture& f) { Install(f, true, false); }, nullptr, false},
        {"the same machine, the update run", kXp,
         [](CheckFixture& f) { Install(f, true, true); }, nullptr, true},
        {"the same machine, the update run and a letter stamped on the About file", kXp,
         [](CheckFixture& f) {
             Install(f, true, true);
             f.product.Write("VtAbout.ini", "[Version]\r\nRelease=4010ab\r\n");
         },
         nullptr, true},
        // [2] is for XP alone: the run leaves two files, the script would wait for three.
        {"98, the update run", k98, [](CheckFixture& f) { Install(f, false, true); },
         "the Windows version and platform", true},
        {"98, the update not run", k98, [](CheckFixture&) {}, "the Windows version and platform", false},
        {"no device, the update run", kXp,
         [](CheckFixture& f) {
             DeleteKey(f, vt::kDevicesKey);
             Install(f, true, false);
         },
         "the registered devices", true},
        {"another device", kXp,
         [](CheckFixture& f) { f.Reg(std::string(vt::kDevicesKey) + "\\VT-420 USB", "Port", "LPT1"); },
         "the registered devices", false},
        {"another installed version", kXp,
         [](CheckFixture& f) { f.product.Write("VtAbout.ini", "[Version]\r\nRelease=4020\r\n"); },
         "the About file's Release", true},
        {"generation 2 installed beside it, the update run", kXp,
         [](CheckFixture& f) {
             f.Reg(vt::kGen2VersionKey, "", "3.10");
             Install(f, true, true);
         },
         "the installed product's version key", true},
        {"the tools folder elsewhere, the update run there", kXp,
         [](CheckFixture& f) {
             f.Reg(kToolsKey, "Folder", f.product.File("Bin"));
             Install(f, false, true);
             f.product.Write("Bin\\vtusb.sys", "usb b");
         },
         "the registry value HKLM\\Software\\Vantrel Tools 'Folder'", true},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        WriterMachine(f);
        vt::CRunContext checked;
        const std::string control = f.dir.Write("Vtrefresh.ini", Control());
        const vtcheck::CCheckReport report = f.CheckFile(control, kXp.code, kXp.nt, &checked);
        vtcheck::CScriptFolders folders;
        folders.windows = f.windows.Path();
        folders.system32 = f.windows.File("system32");
        folders.version = kXp.record;
        const vtcheck::CDetectionScript script = vtcheck::WriteDetectionScript(checked, report, folders);
        ASSERT_TRUE(script.written) << c.what << ": " << script.why;

        c.becomes(f);
        vt::CRunContext here;
        const vtcheck::CDetection detect =
            vtcheck::Detect(here, f.CheckFile(control, c.windows.code, c.windows.nt, &here));
        EXPECT_EQ(c.detectUnchanged, detect.unchanged) << c.what << ": " << detect.line;

        const vt_test::FactsAnswer facts =
            vt_test::CheckFacts(script.text, vt_test::ScriptMachine{f.Root(), c.windows.fact});
        if (c.differs == nullptr) {
            EXPECT_FALSE(facts.differ) << c.what << ": " << ::testing::PrintToString(facts.differing);
            // Past its facts, the script's answer is --detect's.
            EXPECT_EQ(detect.unchanged, vt_test::FilesInPlace(script.text, f.product.Path())) << c.what;
        } else {
            ASSERT_EQ(1u, facts.differing.size()) << c.what << ": " << ::testing::PrintToString(facts.differing);
            EXPECT_EQ(0u, facts.differing[0].find(c.differs)) << c.what << ": " << facts.differing[0];
        }
    }
}

// Where a fact differs, the script ends before its files are looked at: on
// standard error, with its own exit code, and nothing on standard output.
TEST(VtcheckScriptFactsTest, ADifferentMachineGetsTheExitCodeAndNoOutput)
{
    CheckFixture f;
    WriterMachine(f);
    vt::CRunContext checked;
    const vtcheck::CCheckReport report =
        f.CheckFile(f.dir.Write("Vtrefresh.ini", Control()), kXp.code, kXp.nt, &checked);
    vtcheck::CScriptFolders folders;
    folders.version = kXp.record;
    const vtcheck::CDetectionScript script = vtcheck::WriteDetectionScript(checked, report, folders);
    ASSERT_TRUE(script.written) << script.why;
    const std::string& s = script.text;
    const size_t facts = s.find("$differs = $false");
    const size_t files = s.find("$inPlace = $true");
    ASSERT_NE(std::string::npos, facts);
    ASSERT_LT(facts, files);
    const std::string check = s.substr(facts, files - facts);
    EXPECT_EQ(std::string::npos, check.find("Write-Output")) << check;
    EXPECT_NE(std::string::npos, check.find("if ($differs) {\r\n    [Console]::Error.WriteLine(")) << check;
    EXPECT_NE(std::string::npos, check.find("exit " + std::to_string(vtcheck::kFactsDifferExitCode))) << check;
    EXPECT_NE(0, vtcheck::kFactsDifferExitCode);
    // The only line that writes to standard output is the answer at the end.
    EXPECT_EQ(s.find("Write-Output"), s.rfind("Write-Output"));
    EXPECT_GT(s.find("Write-Output"), files);
}

// A registry value is a fact where a plan read it: [2]'s only on the XP its
// section applies to, though Vtcheck's own warnings read it on 98 too.
TEST(VtcheckScriptFactsTest, ARegistryValueIsComparedWhereThePlansReadIt)
{
    for (const Windows& windows : {kXp, k98}) {
        CheckFixture f;
        WriterMachine(f);
        vt::CRunContext checked;
        const vtcheck::CCheckReport report = f.CheckFile(
            f.dir.Write("Vtrefresh.ini", Control()), windows.code, windows.nt, &checked);
        vtcheck::CScriptFolders folders;
        folders.version = windows.record;
        const vtcheck::CDetectionScript script = vtcheck::WriteDetectionScript(checked, report, folders);
        ASSERT_TRUE(script.written) << windows.fact << ": " << script.why;
        EXPECT_EQ(windows.code == kXp.code,
                  script.text.find("(Get-RegFact 'HKLM' 'Software\\Vantrel Tools' 'Folder' 4095) @('=") !=
                      std::string::npos)
            << windows.fact;
        EXPECT_NE(std::string::npos, script.text.find("(Get-WindowsFact) @('" + std::string(windows.fact) + "')"));
    }
}

// Where the update replaces the About file, the Release it brings is the
// version after the run: the script written before it still answers there.
TEST(VtcheckScriptFactsTest, WhereTheUpdateReplacesTheAboutFileItsReleaseCountsToo)
{
    CheckFixture f;
    WriterMachine(f);
    const std::string about = "[Version]\r\nRelease=4011\r\n";
    f.dir.Write("VtAbout.ini", about);
    const std::string control = f.dir.Write(
        "Vtrefresh.ini", Control("VtAbout.ini=" + HexOf(about) + "\r\n",
                                 "[4]\r\nMethod=path\r\npath=%APPDIR%\r\nAvailableVer=4.0.1.*\r\n"
                                 "File=VtAbout.ini\r\n"));
    vt::CRunContext checked;
    const vtcheck::CCheckReport report = f.CheckFile(control, kXp.code, kXp.nt, &checked);
    vtcheck::CScriptFolders folders;
    folders.version = kXp.record;
    const vtcheck::CDetectionScript script = vtcheck::WriteDetectionScript(checked, report, folders);
    ASSERT_TRUE(script.written) << script.why;
    EXPECT_NE(std::string::npos, script.text.find("VtAbout.ini') @('=4010', '=4011')")) << script.text;

    // The run leaves the update's About file, its letter stamped.
    Install(f, true, true);
    f.product.Write("VtAbout.ini", "[Version]\r\nRelease=4011b\r\n");
    vt::CRunContext here;
    const vtcheck::CDetection detect = vtcheck::Detect(here, f.CheckFile(control, kXp.code, kXp.nt, &here));
    EXPECT_TRUE(detect.unchanged) << detect.line;
    const vt_test::FactsAnswer facts =
        vt_test::CheckFacts(script.text, vt_test::ScriptMachine{f.Root(), kXp.fact});
    EXPECT_FALSE(facts.differ) << ::testing::PrintToString(facts.differing);
}

} // namespace
