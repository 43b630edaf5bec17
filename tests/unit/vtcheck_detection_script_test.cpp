#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/product_keys.h"
#include "platform/fs_redirection.h"
#include "tests/unit/sha256_text.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/detection/detection_script.h"

namespace {

using vt_test::CheckFixture;
using vt_test::HexOf;

struct Written {
    vtcheck::CDetectionScript script;
    std::string target;  // the product folder
};

// The script for control, checked on an XP machine whose Windows folder is the
// fixture's "windows" folder and whose 32-bit system folder is system32 in it.
vtcheck::CDetectionScript ScriptFor(CheckFixture& f, const std::string& control,
                                    const char* system32 = "system32")
{
    vt::CRunContext checked;
    const vtcheck::CCheckReport report =
        f.CheckFile(f.dir.Write("Vtrefresh.ini", control), 0x13, true, &checked);
    vtcheck::CScriptFolders folders;
    folders.windows = f.windows.Path();
    folders.system32 = f.windows.File(system32);
    return vtcheck::WriteDetectionScript(checked, report, folders);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VtcheckDetectionScriptTest, IsRefusedWhereNoScriptCouldTellTheUpdateIsInPlace)
{
    struct Case {
        const char* what;
        std::string control;
        const char* why;
    };
    const std::string hashes = "[Hashes]\r\na.dll=" + HexOf("new a") + "\r\n";
    const Case cases[] = {
        {"no section applies", hashes + "[1]\r\nMethod=path\r\npath=C:\\x\r\nAvailableVer=9\r\nFile=a.dll\r\n",
         "no entry section applies to this machine"},
        {"a section would fail", hashes + "[1]\r\nMethod=path\r\npath=C:\\x\r\nAvailableVer=3\r\nFile=gone.dll\r\n",
         "[1] would fail here"},
        {"an item without a hash", hashes + "[1]\r\nMethod=path\r\npath=C:\\x\r\nAvailableVer=3\r\nFile=a.dll,b.dll\r\n",
         "b.dll has no hash in [Hashes]"},
        {"no [Hashes] at all", "[1]\r\nMethod=path\r\npath=C:\\x\r\nAvailableVer=3\r\nFile=a.dll\r\n",
         "a.dll has no hash in [Hashes]"},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.dir.Write("a.dll", "new a");
        f.dir.Write("b.dll", "new b");
        const vtcheck::CDetectionScript script = ScriptFor(f, c.control);
        EXPECT_FALSE(script.written) << c.what;
        EXPECT_TRUE(script.text.empty()) << c.what;
        EXPECT_TRUE(Has(script.why, c.why)) << c.what << ": " << script.why;
    }
}

TEST(VtcheckDetectionScriptTest, ChecksEachTargetsSizeAndHashWhereTheRunningMachineHasIt)
{
    CheckFixture f;
    // Registered with a separator at its end, as installers often write it.
    f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.product.Path() + "\\");
    f.dir.Write("a.dll", "new a");
    f.dir.Write("drv.sys", "driver");
    f.dir.Write("it's.txt", "quote");
    f.dir.Write("caf\xe9.txt", "accent");
    f.dir.Write("VtAbout.ini", "[Version]\r\nRelease=4011\r\n");
    const std::string control =
        "[Control]\r\nTitle=Update 4.0.1 c\r\nVersionAddChar=c\r\n"
        "[Hashes]\r\na.dll=" + HexOf("new a") + "\r\ndrv.sys=" + HexOf("driver") +
        "\r\nit's.txt=" + HexOf("quote") + "\r\ncaf\xe9.txt=" + HexOf("accent") +
        "\r\nVtAbout.ini=" + HexOf("[Version]\r\nRelease=4011\r\n") + "\r\n"
        "[1]\r\nMethod=path\r\npath=%APPDIR%\r\nAvailableVer=3\r\n"
        "File=a.dll,it's.txt,caf\xe9.txt,VtAbout.ini\r\n"
        "[2]\r\nMethod=path\r\npath=" + f.windows.File("system32\\drivers") +
        "\r\nAvailableVer=3\r\nFile=drv.sys\r\n"
        "[3]\r\nMethod=path\r\npath=C:\\Elsewhere\r\nAvailableVer=9\r\nFile=a.dll\r\n";
    f.windows.Write("system32\\drivers\\keep.txt", "");
    const vtcheck::CDetectionScript script = ScriptFor(f, control);
    ASSERT_TRUE(script.written) << script.why;
    const std::string& s = script.text;
    // The product folder as the running machine registers it.
    EXPECT_TRUE(Has(s, "$app = Get-RegText '" + std::string(vt::kGen3CommonKey) + "' 'ProgramFolder'")) << s;
    EXPECT_TRUE(Has(s, "(Test-File ($app + '\\a.dll') 5 '" + HexOf("new a") + "')")) << s;
    // A quote doubled; a character beyond ASCII by its bytes in the code page.
    EXPECT_TRUE(Has(s, "(Test-File ($app + '\\it''s.txt') 5 '")) << s;
    EXPECT_TRUE(Has(s, "(Test-File ($app + (Get-Ansi '5c636166e92e747874')) 6 '")) << s;
    // The system folder of a 32-bit program on the running machine.
    EXPECT_TRUE(Has(s, "(Test-File ($sys32 + '\\drivers\\drv.sys') 6 '" + HexOf("driver") + "')")) << s;
    // The About file that takes the letter, with its Release, and the letter.
    // The letters go at byte 23, after "4011", where the run's stamp puts them.
    EXPECT_TRUE(Has(s, "(Test-AboutFile ($app + '\\VtAbout.ini') 25 '" +
                           HexOf("[Version]\r\nRelease=4011\r\n") + "' 23)")) << s;
    EXPECT_TRUE(Has(s, "(Test-Letter 'c' $about)")) << s;
    // Only the sections that apply here.
    EXPECT_TRUE(Has(s, "The files are those of [1], [2],")) << s;
    EXPECT_FALSE(Has(s, "Elsewhere")) << s;
    EXPECT_TRUE(Has(s, "if ($inPlace) { Write-Output 'The update is in place: Update 4.0.1 c' }\r\nexit 0\r\n")) << s;
}

TEST(VtcheckDetectionScriptTest, WithoutALetterTheBuildVersionIsNotAskedFor)
{
    CheckFixture f;
    f.dir.Write("a.dll", "new a");
    const vtcheck::CDetectionScript script =
        ScriptFor(f, "[Hashes]\r\na.dll=" + HexOf("new a") +
                         "\r\n[1]\r\nMethod=path\r\npath=C:\\Fixed Folder\r\nAvailableVer=3\r\nFile=a.dll\r\n");
    ASSERT_TRUE(script.written) << script.why;
    EXPECT_TRUE(Has(script.text, "(Test-File 'C:\\Fixed Folder\\a.dll' 5 '")) << script.text;
    EXPECT_FALSE(Has(script.text, "Test-Letter")) << script.text;
    EXPECT_FALSE(Has(script.text, "$app")) << script.text;
}

// A 32-bit program on 64-bit Windows reaches the subfolders WOW64 leaves alone
// in the real system folder, where the run puts their files: the script names
// them through Get-SystemPath, every other file of the system folder in $sys32.
TEST(VtcheckDetectionScriptTest, NamesTheSubfoldersWow64LeavesAloneInTheRealSystemFolder)
{
    struct Case {
        const char* system32;     // the 32-bit system folder where the script is written
        const char* folder;       // the destination, below the Windows folder
        const char* expression;   // the target's path in the script
    };
    const Case cases[] = {
        {"system32", "system32", "($sys32 + '\\hosts')"},
        {"system32", "system32\\drivers", "($sys32 + '\\drivers\\hosts')"},
        {"system32", "system32\\drivers\\etc", "(Get-SystemPath 'drivers\\etc\\hosts')"},
        {"system32", "system32\\DRIVERS\\ETC", "(Get-SystemPath 'DRIVERS\\ETC\\hosts')"},
        {"system32", "system32\\spool", "(Get-SystemPath 'spool\\hosts')"},
        {"system32", "system32\\catroot2", "(Get-SystemPath 'catroot2\\hosts')"},
        // Left alone from Windows 7 on: the running machine's version decides.
        {"system32", "system32\\driverstore", "(Get-SystemPath 'driverstore\\hosts')"},
        // A folder whose name merely begins like one of them is redirected.
        {"system32", "system32\\spooler", "($sys32 + '\\spooler\\hosts')"},
        {"system32", "system32\\drivers\\etcetera", "($sys32 + '\\drivers\\etcetera\\hosts')"},
        // Written by a 32-bit Vtcheck on 64-bit Windows: the run left the
        // subfolders in the real system folder, and a path that names SysWOW64
        // itself really is there.
        {"SysWOW64", "system32\\drivers\\etc", "(Get-SystemPath 'drivers\\etc\\hosts')"},
        {"SysWOW64", "SysWOW64\\drivers\\etc", "($sys32 + '\\drivers\\etc\\hosts')"},
        {"SysWOW64", "SysWOW64", "($sys32 + '\\hosts')"},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.dir.Write("hosts", "new");
        f.windows.Write(std::string(c.folder) + "\\keep.txt", "");
        const vtcheck::CDetectionScript script =
            ScriptFor(f, "[Hashes]\r\nhosts=" + HexOf("new") + "\r\n[1]\r\nMethod=path\r\npath=" +
                             f.windows.File(c.folder) + "\r\nAvailableVer=3\r\nFile=hosts\r\n",
                      c.system32);
        ASSERT_TRUE(script.written) << c.folder << ": " << script.why;
        EXPECT_TRUE(Has(script.text, std::string("(Test-File ") + c.expression + " 3 '"))
            << c.system32 << ", " << c.folder << "\n" << script.text;
    }
}

// Whether the script's Get-SystemPath gives the real system folder for rest on
// Windows major.minor, read from its generated lines (there is no PowerShell
// here to run it): a line per left-alone subfolder, from its version on.
bool InRealSystemFolder(const std::string& script, const std::string& rest, DWORD major,
                        DWORD minor)
{
    static const std::regex line(R"(    if \(\$version -ge \[Version\]'(\d+)\.(\d+)' )"
                                 R"(-and \$Rest -cmatch '([^']*)'\) \{ \$real = \$true \}\r\n)");
    bool real = false;
    for (std::sregex_iterator it(script.begin(), script.end(), line), end; it != end; ++it) {
        const DWORD fromMajor = std::stoul((*it)[1].str());
        const DWORD fromMinor = std::stoul((*it)[2].str());
        const bool leftAlone = major > fromMajor || (major == fromMajor && minor >= fromMinor);
        real = real || (leftAlone && std::regex_search(rest, std::regex((*it)[3].str())));
    }
    return real;
}

// Get-SystemPath decides as the run does, from the same table: each case is
// also checked against where the run itself puts the file.
TEST(VtcheckDetectionScriptTest, GetSystemPathLeavesAloneWhatTheRunLeavesAlone)
{
    CheckFixture f;
    f.dir.Write("a.dll", "new a");
    const vtcheck::CDetectionScript script =
        ScriptFor(f, "[Hashes]\r\na.dll=" + HexOf("new a") + "\r\n[1]\r\nMethod=path\r\n"
                     "path=C:\\Fixed\r\nAvailableVer=3\r\nFile=a.dll\r\n");
    ASSERT_TRUE(script.written) << script.why;
    const std::string& s = script.text;
    EXPECT_TRUE(Has(s, "    if ($real) { return \"$env:windir\\System32\\\" + $Rest }\r\n"
                       "    return $sys32 + '\\' + $Rest\r\n}\r\n")) << s;

    struct Case {
        const char* rest;
        DWORD major, minor;
        bool real;
    };
    const Case cases[] = {
        {"catroot\\x.cat", 5, 1, true},
        {"CatRoot2", 5, 2, true},
        {"drivers\\etc\\hosts", 5, 1, true},
        {"Drivers/ETC\\hosts", 6, 1, true},
        {"drivers\\\\etc", 6, 1, true},
        {"LogFiles\\x.log", 6, 0, true},
        {"spool\\drivers\\x.dll", 10, 0, true},
        {"DriverStore\\a.inf", 6, 1, true},
        {"driverstore\\a.inf", 6, 0, false},
        {"DriverStore\\a.inf", 5, 2, false},
        {"x.dll", 6, 1, false},
        {"drivers\\x.sys", 6, 1, false},
        {"drivers\\etcetera", 6, 1, false},
        {"spooler\\x", 6, 1, false},
        {"catroot2x", 6, 1, false},
        {"logfiles.txt", 6, 1, false},
    };
    const vt::CCharRules rules;
    for (const Case& c : cases) {
        EXPECT_EQ(c.real, InRealSystemFolder(s, c.rest, c.major, c.minor))
            << c.rest << " on " << c.major << "." << c.minor;
        vt::CFsRedirection run;
        run.active = true;
        run.systemDir = "C:\\Windows\\system32";
        run.wow64Dir = "C:\\Windows\\SysWOW64";
        run.major = c.major;
        run.minor = c.minor;
        const std::string named = run.systemDir + "\\" + c.rest;
        EXPECT_EQ(c.real, run.RealPath(named, rules) == named) << c.rest << " on " << c.major
                                                               << "." << c.minor;
    }
}

} // namespace
