// The detection script parsed as PowerShell would parse it, since no PowerShell
// runs here: a script that does not parse fails on every client, and a fleet
// tool takes that failure for "not installed" for ever. Each script of a table
// of control files that reaches every branch of the generator must tokenize
// whole, be plain ASCII (it must read the same in every code page), call only
// functions it defines (or PowerShell's own), and write nothing to standard
// output before its facts check has passed.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "tests/unit/powershell_tokens.h"
#include "tests/unit/sha256_text.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/detection/detection_script.h"

namespace {

using vt_test::CheckFixture;
using vt_test::HexOf;
using vt_test::PsKind;
using vt_test::PsToken;
using vt_test::PsTokens;

std::string At(const PsToken& t) { return "line " + std::to_string(t.line) + " column " + std::to_string(t.column); }

// The first byte outside printable ASCII, tab and line breaks, as "line L column C".
std::string FirstNonAscii(const std::string& script)
{
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(script[i]);
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        } else if (c != '\r' && c != '\t' && (c < 0x20 || c > 0x7e)) {
            return "line " + std::to_string(line) + " column " + std::to_string(i - lineStart + 1);
        }
    }
    return std::string();
}

// PowerShell's own commands that the script may use: each is in 2.0.
const std::set<std::string> kPowerShellCommands = {"Get-Item",      "New-Object",   "Select-Object",
                                                   "Test-Path",     "Where-Object", "Write-Output"};

bool IsCommandName(const std::string& word)
{
    static const std::regex name("[A-Z][a-z]+-[A-Z][A-Za-z0-9]*");
    return std::regex_match(word, name);
}

// Each call of a function the script neither defines nor gets from PowerShell,
// and each call outside a function made before the function is defined.
std::vector<std::string> UndefinedCalls(const PsTokens& script)
{
    std::vector<std::string> faults;
    std::vector<std::pair<std::string, const PsToken*>> defined;
    const std::vector<PsToken>& t = script.tokens;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind == PsKind::Word && t[i].text == "function")
            defined.emplace_back(t[i + 1].text, &t[i + 1]);
    }
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != PsKind::Word || !IsCommandName(t[i].text) ||
            (i > 0 && t[i - 1].text == "function") || kPowerShellCommands.count(t[i].text) != 0)
            continue;
        const PsToken* definition = nullptr;
        for (const auto& d : defined)
            definition = d.first == t[i].text ? d.second : definition;
        if (definition == nullptr)
            faults.push_back(t[i].text + " at " + At(t[i]) + " is defined nowhere");
        else if (!t[i].inFunction && definition->line > t[i].line)
            faults.push_back(t[i].text + " at " + At(t[i]) + " runs before its definition");
    }
    return faults;
}

// The statements run outside every function before the files' part (its
// first statement sets $inPlace) that could write to standard output: each
// must be a definition, an assignment, a block (try, catch, if, else), exit,
// Test-Fact (which writes on standard error only) or a write to standard error.
std::vector<std::string> OutputBeforeTheFacts(const PsTokens& script)
{
    std::vector<const PsToken*> top;
    for (const PsToken& t : script.tokens) {
        if (!t.inFunction)
            top.push_back(&t);
    }
    std::vector<int> depth(top.size() + 1, 0);
    for (size_t i = 0; i < top.size(); ++i)
        depth[i + 1] = depth[i] + (top[i]->kind == PsKind::Open ? 1 : top[i]->kind == PsKind::Close ? -1 : 0);
    const auto kind = [&](size_t i, PsKind k, const char* text) {
        return i < top.size() && top[i]->kind == k && top[i]->text == text;
    };
    // Past the statement that begins at i, to the break at its own depth.
    const auto skipStatement = [&](size_t i) {
        const int d = depth[i];
        while (i < top.size() && !(top[i]->kind == PsKind::Stop && depth[i] == d))
            ++i;
        return i;
    };
    std::vector<std::string> faults;
    bool start = true;
    for (size_t i = 0; i < top.size();) {
        const PsToken& t = *top[i];
        if (t.kind == PsKind::Stop || t.kind == PsKind::Close || (t.kind == PsKind::Open && t.text == "{")) {
            start = true;
            ++i;
            continue;
        }
        if (!start) {
            ++i;
            continue;
        }
        start = false;
        if (t.kind == PsKind::Variable && t.text == "$inPlace")
            break;
        const bool block = t.kind == PsKind::Word && (t.text == "try" || t.text == "catch" ||
                                                      t.text == "else" || t.text == "function");
        const bool condition = t.kind == PsKind::Word && (t.text == "if" || t.text == "elseif");
        const bool assignment = t.kind == PsKind::Variable && i + 1 < top.size() &&
                                top[i + 1]->kind == PsKind::Mark &&
                                (top[i + 1]->text == "=" || top[i + 1]->text == "+=");
        const bool quiet = (t.kind == PsKind::Word && (t.text == "exit" || t.text == "Test-Fact")) ||
                           (kind(i, PsKind::Open, "[") && kind(i + 1, PsKind::Word, "Console") &&
                            kind(i + 2, PsKind::Close, "]") && i + 3 < top.size() &&
                            top[i + 3]->text.rfind("::Error.Write", 0) == 0);
        if (block) {
            ++i;
        } else if (condition) {
            // Its condition's value is not written; the block after it is statements.
            const int d = depth[i];
            for (i += 2; i < top.size() && depth[i] > d; ++i) {
            }
        } else if (assignment || quiet) {
            i = skipStatement(i);
        } else {
            faults.push_back("'" + t.text + "' at " + At(t) + " may write to standard output");
            i = skipStatement(i);
        }
    }
    return faults;
}

struct ParseCase {
    const char* what;
    // Lays out the machine and the update; returns the control file.
    std::function<std::string(CheckFixture&)> update;
    const char* system32 = "system32";  // the 32-bit system folder, in the Windows folder
    UINT codePage = CP_ACP;
};

// Generation 3, version 4.0.1, its About file saying 4010, the product folder
// registered with a separator at its end.
void ParseGeneration3(CheckFixture& f)
{
    HKEY gen2 = nullptr;
    if (RegOpenKeyExA(f.Root(), vt::kGen2VersionKey, 0, KEY_ALL_ACCESS, &gen2) == ERROR_SUCCESS) {
        RegCloseKey(gen2);
        RegDeleteKeyA(f.Root(), vt::kGen2VersionKey);
    }
    f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0.1", "Installed", "1");
    f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.product.Path() + "\\");
    f.product.Write("VtAbout.ini", "[Version]\r\nRelease=4010\r\n");
}

// Each file in the update's folder and its line in [Hashes].
std::string ParseHashes(CheckFixture& f, const std::vector<std::string>& files)
{
    std::string hashes = "[Hashes]\r\n";
    for (const std::string& file : files) {
        f.dir.Write(file, "bytes of " + file);
        hashes += file + "=" + HexOf("bytes of " + file) + "\r\n";
    }
    return hashes;
}

std::vector<ParseCase> ParseCases()
{
    return {
        {"one section, a folder with a blank in its name",
         [](CheckFixture& f) {
             return ParseHashes(f, {"a.dll"}) +
                    "[1]\r\nMethod=path\r\npath=C:\\Fixed Folder\r\nAvailableVer=3\r\nFile=a.dll\r\n";
         }},
        {"several sections, the product and system folders, names PowerShell must quote, the "
         "About file replaced, a letter",
         [](CheckFixture& f) {
             ParseGeneration3(f);
             f.windows.Write("system32\\drivers\\keep.txt", "");
             f.dir.Write("VtAbout.ini", "[Version]\r\nRelease=4011\r\n");
             return "[Control]\r\nTitle=It's \"$(x)\" `y {#> \r\nVersionAddChar=c\r\n" +
                    ParseHashes(f, {"a.dll", "it's.txt", "$x `y {z} #1.dll", "caf\xe9.txt", "drv.sys"}) +
                    "VtAbout.ini=" + HexOf("[Version]\r\nRelease=4011\r\n") + "\r\n"
                    "[1]\r\nMethod=path\r\npath=%APPDIR%\r\nAvailableVer=4.0.1.*\r\n"
                    "File=a.dll,it's.txt,$x `y {z} #1.dll,caf\xe9.txt,VtAbout.ini\r\n"
                    "[2]\r\nMethod=path\r\npath=" + f.windows.File("system32\\drivers") +
                    "\r\nAvailableVer=4.0.1.*\r\nFile=drv.sys\r\n"
                    "[3]\r\nMethod=path\r\npath=C:\\Elsewhere\r\nAvailableVer=9\r\nFile=a.dll\r\n";
         }},
        {"a registry destination whose key and value need quoting",
         [](CheckFixture& f) {
             const std::string key = "Software\\Vantrel \"Tools\" $x `y";
             f.Reg(key, "Fol'der", f.product.File("Tools"));
             f.product.Write("Tools\\keep.txt", "");
             return ParseHashes(f, {"vtusb.sys"}) + "[1]\r\nMethod=registry\r\nregistry=HKEY_LOCAL_MACHINE," +
                    key + ",Fol'der\r\nAvailableVer=3\r\nFile=vtusb.sys\r\n";
         }},
        {"a device condition on generation 3, a device registered",
         [](CheckFixture& f) {
             ParseGeneration3(f);
             f.Reg(std::string(vt::kDevicesKey) + "\\VT-420 USB", "MDL", "VT-420");
             f.Reg(std::string(vt::kDevicesKey) + "\\VT-420 USB", "Port", "USB001");
             return ParseHashes(f, {"VtView.exe"}) +
                    "[1]\r\nMethod=path\r\npath=%APPDIR%\r\nMDL=VT-420\r\nPort=USB\r\n"
                    "AvailableVer=4.0.1.*\r\nFile=VtView.exe\r\n";
         }},
        {"a device condition below generation 3, its section skipped, a letter",
         [](CheckFixture& f) {
             return "[Control]\r\nVersionAddChar=b\r\n" + ParseHashes(f, {"a.dll"}) +
                    "[1]\r\nMethod=path\r\npath=C:\\Fixed\r\nAvailableVer=3\r\nFile=a.dll\r\n"
                    "[2]\r\nMethod=path\r\npath=C:\\Fixed\r\nMDL=VT-999\r\nAvailableVer=3\r\nFile=a.dll\r\n";
         }},
        {"the system folder under WOW64",
         [](CheckFixture& f) {
             f.windows.Write("system32\\drivers\\etc\\keep.txt", "");
             f.windows.Write("SysWOW64\\keep.txt", "");
             return ParseHashes(f, {"hosts", "a.dll"}) + "[1]\r\nMethod=path\r\npath=" +
                    f.windows.File("system32\\drivers\\etc") + "\r\nAvailableVer=3\r\nFile=hosts\r\n"
                    "[2]\r\nMethod=path\r\npath=" + f.windows.File("SysWOW64") +
                    "\r\nAvailableVer=3\r\nFile=a.dll\r\n";
         },
         "SysWOW64"},
        {"double-byte names in code page 932",
         [](CheckFixture& f) {
             // 0x83 0x41 is one katakana in 932.
             return "[Control]\r\nTitle=\x83\x41 update\r\n" + ParseHashes(f, {"\x83\x41.dll"}) +
                    "[1]\r\nMethod=path\r\npath=C:\\Fixed\r\nAvailableVer=3\r\nFile=\x83\x41.dll\r\n";
         },
         "system32", 932},
    };
}

vtcheck::CDetectionScript ParsedScriptFor(const ParseCase& c)
{
    CheckFixture f;
    const std::string control = f.dir.Write("Vtrefresh.ini", c.update(f));
    vt::CRunContext checked;
    vtcheck::CCheckReport report;
    if (!vtcheck::OpenControlFile(control.c_str(), f.Environment(), checked, report))
        return vtcheck::CDetectionScript();
    checked.winVer = 0x13;
    checked.ntPlatform = true;
    checked.rules = vt::CCharRules(c.codePage);
    vtcheck::BuildReport(checked, report);
    vtcheck::CScriptFolders folders;
    folders.windows = f.windows.Path();
    folders.system32 = f.windows.File(c.system32);
    folders.version = vtcheck::CWindowsRecord{5, 1, 2};
    return vtcheck::WriteDetectionScript(checked, report, folders);
}

TEST(DetectionScriptParseTest, EveryScriptTheGeneratorWritesParses)
{
    std::string all;
    for (const ParseCase& c : ParseCases()) {
        const vtcheck::CDetectionScript script = ParsedScriptFor(c);
        ASSERT_TRUE(script.written) << c.what << ": " << script.why;
        all += script.text;
        const PsTokens tokens = vt_test::TokenizePowerShell(script.text);
        EXPECT_EQ("", tokens.fault.what) << c.what << " at line " << tokens.fault.line << " column "
                                         << tokens.fault.column << "\n" << script.text;
        EXPECT_EQ("", FirstNonAscii(script.text)) << c.what << "\n" << script.text;
        EXPECT_EQ(std::vector<std::string>(), UndefinedCalls(tokens)) << c.what;
        EXPECT_EQ(std::vector<std::string>(), OutputBeforeTheFacts(tokens)) << c.what;
    }
    // The table reaches each branch of the generator.
    for (const char* branch : {"(Test-File '", "(Test-File ($app + ", "(Test-File ($sys32 + ",
                               "(Test-File (Get-SystemPath '", "(Test-AboutFile (", "(Test-Letter '",
                               "(Get-Ansi '", "(Get-RegFact 'HKLM' ", "(Get-DevicesFact 'HKLM' ",
                               "(Get-ReleaseFact ", "the legacy model name", "', '=4011')",
                               "($app + '\\$x `y {z} #1.dll')",
                               "'Software\\Vantrel \"Tools\" $x `y' 'Fol''der'",
                               // Beyond ASCII, a comment keeps only its place.
                               "# Detection rule of the update \"?A update\""})
        EXPECT_NE(std::string::npos, all.find(branch)) << branch;
}

// The checkers held against small texts with one fault each: each is found,
// where it is.
TEST(DetectionScriptParseTest, EachKindOfFaultIsFoundWhereItIs)
{
    struct Case {
        const char* text;
        const char* fault;  // the start of what is said; empty: none
        int line, column;
    };
    const Case cases[] = {
        {"$a = 'x\r\n$b = 1\r\n", "a string never closed", 1, 6},
        {"$a = 'it''s'\r\n# it's\r\n$b = \"`\"\" + '\"'\r\n", "", 0, 0},
        {"$a = 'it''s\r\n$b = 1\r\n", "a string never closed", 1, 6},
        {"$a = 1\r\nWrite-Output \"a`\"\r\n", "a string never closed", 2, 14},
        {"$a = \"x`", "a string never closed", 1, 6},
        {"if ($a) {\r\n    $b = (1 + 2}\r\n}\r\n", "'}' closes the '(' of line 2 column 10", 2, 16},
        {"$a = @(1, [int]2]\r\n", "']' closes the '@(' of line 1 column 6", 1, 17},
        {"$a = 1\r\n}\r\n", "'}' closes nothing", 2, 1},
        {"function F {\r\n    if ($a) {\r\n        1\r\n}\r\n", "'{' never closed", 1, 12},
        // A string over two lines, and a bracket after it left open.
        {"$a = 'x\r\ny' + (\r\n", "'(' never closed", 2, 6},
        {"# '\r\n$a = 'x' # {\r\n", "", 0, 0},
        {"$a = @'\r\nx\r\n'@\r\n", "'@'' is not read by this checker", 1, 6},
        {"$a = @{ b = 1 }\r\n", "'@{' is not read by this checker", 1, 6},
        {"<# x #>\r\n", "'<#' is not read by this checker", 1, 1},
        {"$a = $(1)\r\n", "'$(' is not read by this checker", 1, 6},
        {"$a = 1\r\n$b = \"x $(1)\"\r\n", "'$(' in a string is not read by this checker", 2, 9},
    };
    for (const Case& c : cases) {
        const PsTokens tokens = vt_test::TokenizePowerShell(c.text);
        EXPECT_EQ(0u, tokens.fault.what.find(c.fault)) << c.text << ": " << tokens.fault.what;
        if (*c.fault == '\0') {
            EXPECT_EQ("", tokens.fault.what) << c.text;
            continue;
        }
        EXPECT_EQ(c.line, tokens.fault.line) << c.text;
        EXPECT_EQ(c.column, tokens.fault.column) << c.text;
    }

    EXPECT_EQ("", FirstNonAscii("# a\r\n$a = 'b'\t\r\n"));
    EXPECT_EQ("line 2 column 7", FirstNonAscii("# a\r\n$a = '\xe9'\r\n"));

    struct Calls {
        const char* text;
        std::vector<std::string> faults;
    };
    const Calls calls[] = {
        {"function Get-A { Get-Item 'x' }\r\nGet-A\r\n", {}},
        {"function Get-A { Get-B }\r\nfunction Get-B { 1 }\r\nGet-A\r\n", {}},
        {"function Get-A { Get-B }\r\n", {"Get-B at line 1 column 18 is defined nowhere"}},
        {"$a = (Get-A)\r\nfunction Get-A { 1 }\r\n", {"Get-A at line 1 column 7 runs before its definition"}},
    };
    for (const Calls& c : calls)
        EXPECT_EQ(c.faults, UndefinedCalls(vt_test::TokenizePowerShell(c.text))) << c.text;

    struct Output {
        const char* text;
        std::vector<std::string> faults;
    };
    const Output outputs[] = {
        {"$s = if ($a) { 'x' } else { 'y' }\r\nfunction Get-A { 'out' }\r\n$differs = $false\r\n"
         "try {\r\n    Test-Fact 'a' (Get-A) @('x')\r\n} catch {\r\n    [Console]::Error.WriteLine('e')\r\n"
         "    exit 3\r\n}\r\nif ($differs) { exit 3 }\r\n$inPlace = $true\r\nGet-A\r\n",
         {}},
        {"$differs = $false\r\nGet-A\r\n$inPlace = $true\r\n", {"'Get-A' at line 2 column 1 may write to standard output"}},
        {"try {\r\n    $x\r\n} catch { }\r\n", {"'$x' at line 2 column 5 may write to standard output"}},
        {"if ($differs) { [Console]::Out.WriteLine('x') }\r\n",
         {"'[' at line 1 column 17 may write to standard output"}},
    };
    for (const Output& c : outputs)
        EXPECT_EQ(c.faults, OutputBeforeTheFacts(vt_test::TokenizePowerShell(c.text))) << c.text;
}

} // namespace
