#include <gtest/gtest.h>

#include <string>

#include "common/product_keys.h"
#include "tests/unit/sha256_text.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/detection_script.h"

namespace {

using vt_test::CheckFixture;
using vt_test::HexOf;

struct Written {
    vtcheck::CDetectionScript script;
    std::string target;  // the product folder
};

// The script for control, checked on an XP machine whose system folder is the
// fixture's "sys" folder and whose Windows folder is its "win" folder.
vtcheck::CDetectionScript ScriptFor(CheckFixture& f, const std::string& control)
{
    vt::CRunContext checked;
    const vtcheck::CCheckReport report =
        f.CheckFile(f.dir.Write("Vtrefresh.ini", control), 0x13, true, &checked);
    vtcheck::CScriptFolders folders;
    folders.windows = f.windows.Path();
    folders.system32 = f.windows.File("system32");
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
    EXPECT_TRUE(Has(s, "(Test-AboutFile ($app + '\\VtAbout.ini') 25 '" +
                           HexOf("[Version]\r\nRelease=4011\r\n") + "' '4011')")) << s;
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

} // namespace
