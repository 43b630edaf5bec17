#include "tools/vtcheck/detection/detection_script.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/about_file.h"
#include "common/about_release.h"
#include "common/product_keys.h"
#include "common/version_letter.h"
#include "engine/decide/plan.h"
#include "platform/files.h"
#include "platform/fs_redirection.h"
#include "platform/sha256.h"
#include "tools/vtcheck/detection/update_files.h"

namespace vtcheck {

namespace {

constexpr DWORD kFolderSize = MAX_PATH;

// Every PowerShell version the tools run reads this; the variables stand for
// the folders as the machine running it has them.
constexpr char kPrologue[] =
    "$ErrorActionPreference = 'Stop'\r\n"
    "# A 32-bit program's view of the registry and of the system folder.\r\n"
    "$software = if ([IntPtr]::Size -eq 8) { 'SOFTWARE\\Wow6432Node\\' } else { 'SOFTWARE\\' }\r\n"
    "$sys32 = if (Test-Path -LiteralPath \"$env:windir\\SysWOW64\") { \"$env:windir\\SysWOW64\" } "
    "else { \"$env:windir\\System32\" }\r\n"
    "\r\n"
    "# Text in the machine's ANSI code page, as the update names its files.\r\n"
    "function Get-Ansi([string]$Hex) {\r\n"
    "    $bytes = New-Object byte[] ($Hex.Length / 2)\r\n"
    "    for ($i = 0; $i -lt $bytes.Length; $i++) { $bytes[$i] = [Convert]::ToByte($Hex.Substring(2 * $i, 2), 16) }\r\n"
    "    return [System.Text.Encoding]::Default.GetString($bytes)\r\n"
    "}\r\n"
    "\r\n"
    "function Get-RegPath([string]$Key) { return 'HKLM:\\' + ($Key -replace '^Software\\\\', $software) }\r\n"
    "\r\n"
    "function Get-RegText([string]$Key, [string]$Name) {\r\n"
    "    $k = Get-Item -LiteralPath (Get-RegPath $Key) -ErrorAction SilentlyContinue\r\n"
    "    if ($k -eq $null) { return $null }\r\n"
    "    return $k.GetValue($Name)\r\n"
    "}\r\n"
    "\r\n"
    "function Get-Sha256($Data) {\r\n"
    "    $sha = [System.Security.Cryptography.SHA256]::Create()\r\n"
    "    return ([System.BitConverter]::ToString($sha.ComputeHash($Data)) -replace '-', '').ToLowerInvariant()\r\n"
    "}\r\n"
    "\r\n"
    "function Test-File([string]$Path, [long]$Size, [string]$Sha256) {\r\n"
    "    if (-not [System.IO.File]::Exists($Path)) { return $false }\r\n"
    "    if ((New-Object System.IO.FileInfo $Path).Length -ne $Size) { return $false }\r\n"
    "    $stream = [System.IO.File]::Open($Path, 'Open', 'Read', 'ReadWrite')\r\n"
    "    try { $hash = Get-Sha256 $stream } finally { $stream.Close() }\r\n"
    "    return $hash -eq $Sha256\r\n"
    "}\r\n"
    "\r\n"
    "# The About file takes each fully applied update's letter on its Release, and\r\n"
    "# the stamp changes no other byte: the file is in place when it is the update's\r\n"
    "# own with nothing but ASCII letters added at byte $At, the end of the Release\r\n"
    "# value in the update's file.\r\n"
    "function Test-AboutFile([string]$Path, [long]$Size, [string]$Sha256, [long]$At) {\r\n"
    "    if (-not [System.IO.File]::Exists($Path)) { return $false }\r\n"
    "    $bytes = [System.IO.File]::ReadAllBytes($Path)\r\n"
    "    $added = $bytes.Length - $Size\r\n"
    "    if ($added -lt 0) { return $false }\r\n"
    "    for ($i = $At; $i -lt $At + $added; $i++) {\r\n"
    "        $b = $bytes[$i]\r\n"
    "        if (-not (($b -ge 65 -and $b -le 90) -or ($b -ge 97 -and $b -le 122))) { return $false }\r\n"
    "    }\r\n"
    "    $kept = New-Object byte[] $Size\r\n"
    "    [Array]::Copy($bytes, 0, $kept, 0, $At)\r\n"
    "    [Array]::Copy($bytes, $At + $added, $kept, $At, $Size - $At)\r\n"
    "    return (Get-Sha256 $kept) -eq $Sha256\r\n"
    "}\r\n";

// The letter goes to the first Build Version key there is, else to the About
// file's Release, read as the updater reads it; a build version the run could
// not stamp is left as it is.
constexpr char kLetterTest[] =
    "\r\n"
    "# A name as the updater compares it: ASCII letters in either case, no other\r\n"
    "# character folded.\r\n"
    "function Test-Name([string]$Name, [string]$Wanted) {\r\n"
    "    return ($Name -cnotmatch '[^\\x00-\\x7F]') -and ($Name.ToUpperInvariant() -ceq $Wanted.ToUpperInvariant())\r\n"
    "}\r\n"
    "\r\n"
    "# [Version] Release as the updater reads it: the first section of that name,\r\n"
    "# its first Release line, the value without the blanks around it and one pair\r\n"
    "# of enclosing quotes.\r\n"
    "function Get-Release([string]$Path) {\r\n"
    "    $text = [System.IO.File]::ReadAllText($Path, [System.Text.Encoding]::Default)\r\n"
    "    $blanks = [char[]](32, 9, 11, 12, 13, 10, 26)\r\n"
    "    $inside = $false\r\n"
    "    foreach ($line in $text.Split([char[]](13, 10))) {\r\n"
    "        $t = $line.TrimStart($blanks)\r\n"
    "        if ($t.Length -eq 0) { continue }\r\n"
    "        $close = $t.LastIndexOf(']')\r\n"
    "        if ($t[0] -eq '[' -and $close -gt 0) {\r\n"
    "            if ($inside) { return $null }\r\n"
    "            $inside = Test-Name ($t.Substring(1, $close - 1).Trim($blanks)) 'Version'\r\n"
    "            continue\r\n"
    "        }\r\n"
    "        if (-not $inside) { continue }\r\n"
    "        $equals = $t.IndexOf('=')\r\n"
    "        $name = if ($equals -ge 0) { $t.Substring(0, $equals) } else { $t }\r\n"
    "        if (-not (Test-Name ($name.Trim($blanks)) 'Release')) { continue }\r\n"
    "        if ($equals -lt 0) { return $null }\r\n"
    "        $value = $t.Substring($equals + 1).Trim($blanks)\r\n"
    "        if ($value.Length -ge 2 -and ($value[0] -eq [char]34 -or $value[0] -eq [char]39) -and $value[$value.Length - 1] -eq $value[0]) {\r\n"
    "            $value = $value.Substring(1, $value.Length - 2)\r\n"
    "        }\r\n"
    "        return $value\r\n"
    "    }\r\n"
    "    return $null\r\n"
    "}\r\n"
    "\r\n"
    "function Test-Letter([string]$Letter, [string]$AboutFile) {\r\n"
    "    $version = $null\r\n"
    "    $keys = @('%s', '%s')\r\n"
    "    $key = $keys | Where-Object { Test-Path -LiteralPath (Get-RegPath $_) } | Select-Object -First 1\r\n"
    "    if ($key -ne $null) {\r\n"
    "        $version = Get-RegText $key ''\r\n"
    "    } elseif ($AboutFile -and [System.IO.File]::Exists($AboutFile)) {\r\n"
    "        $version = Get-Release $AboutFile\r\n"
    "    }\r\n"
    "    if (-not $version -or [System.Text.Encoding]::Default.GetByteCount([string]$version) -ge 258) { return $true }\r\n"
    "    return ([regex]::Match($version, '[A-Za-z]*$').Value).Contains($Letter)\r\n"
    "}\r\n";

bool PlainAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// A PowerShell expression for text, exact in any code page: quoted when it is
// plain ASCII, else its bytes through the running machine's ANSI code page.
std::string Literal(const std::string& text)
{
    if (PlainAscii(text)) {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }
    std::string hex = "(Get-Ansi '";
    char byte[3];
    for (unsigned char c : text) {
        std::snprintf(byte, sizeof byte, "%02x", c);
        hex += byte;
    }
    return hex + "')";
}

// The rest of path below folder (without its separator), when path is in it.
bool Below(const std::string& path, const std::string& folder, const vt::CCharRules& rules,
           std::string& rest)
{
    if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != '\\' ||
        !rules.EqualNoCase(path.substr(0, folder.size()).c_str(), folder.c_str()))
        return false;
    rest = path.substr(folder.size() + 1);
    return true;
}

// A regular expression that finds a rest in subfolder as vt::LiesIn does:
// only ASCII letters match either case (a culture's case rules would fold
// more, or fold "i" apart from "I"), one separator or more stand for one.
std::string SubfolderPattern(const char* subfolder)
{
    std::string pattern = "^";
    for (const char* p = subfolder; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '\\')
            pattern += "[\\\\/]+";
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            pattern += {'[', static_cast<char>(c & ~0x20), static_cast<char>(c | 0x20), ']'};
        else if (c >= '0' && c <= '9')
            pattern += c;
        else
            pattern += std::string("\\") + c;
    }
    return pattern + "([\\\\/]|$)";
}

// Where a 32-bit program finds a file below the system folder, decided on the
// machine running the script with the table the run goes by: in a subfolder
// WOW64 leaves alone on that machine's version, the real system folder (the
// same folder for a 32-bit and a 64-bit PowerShell); elsewhere $sys32.
std::string SystemPathFunction()
{
    std::string text =
        "\r\n"
        "# Where a 32-bit program finds a file below the system folder: in the subfolders\r\n"
        "# WOW64 leaves alone (each from the version named on), the real system folder.\r\n"
        "function Get-SystemPath([string]$Rest) {\r\n"
        "    $version = [Environment]::OSVersion.Version\r\n"
        "    $real = $false\r\n";
    for (const vt::CLeftAloneFolder& folder : vt::LeftAloneFolders()) {
        text += "    if ($version -ge [Version]'" + std::to_string(folder.major) + "." +
                std::to_string(folder.minor) + "' -and $Rest -cmatch " +
                Literal(SubfolderPattern(folder.subfolder)) + ") { $real = $true }\r\n";
    }
    return text + "    if ($real) { return \"$env:windir\\System32\\\" + $Rest }\r\n"
                  "    return $sys32 + '\\' + $Rest\r\n"
                  "}\r\n";
}

// The system folder as the update's paths name it on the machine the script is
// written on. Where folders.system32 is the 32-bit system folder of 64-bit
// Windows, the run left its targets in the subfolders WOW64 leaves alone in the
// real system folder beside it, and only a path naming SysWOW64 itself is there.
std::string NamedSystemFolder(const CScriptFolders& folders, const vt::CCharRules& rules)
{
    if (!folders.windows.empty() &&
        rules.EqualNoCase(folders.system32.c_str(), (folders.windows + "\\SysWOW64").c_str()))
        return folders.windows + "\\System32";
    return folders.system32;
}

// Whether rest, below the system folder, lies in a subfolder that WOW64 leaves
// alone on some version of Windows: the running machine's version decides.
bool InLeftAloneFolder(const std::string& rest, const vt::CCharRules& rules)
{
    for (const vt::CLeftAloneFolder& folder : vt::LeftAloneFolders()) {
        if (vt::LiesIn(rest.c_str(), folder.subfolder, rules))
            return true;
    }
    return false;
}

// path as an expression the script evaluates on the machine running it: the
// system and Windows folders, and the product folder, as that machine has them.
std::string PathExpression(const std::string& path, const CScriptFolders& folders,
                           const std::string& productFolder, const vt::CCharRules& rules)
{
    std::string rest;
    if (Below(path, NamedSystemFolder(folders, rules), rules, rest) &&
        InLeftAloneFolder(rest, rules))
        return "(Get-SystemPath " + Literal(rest) + ")";
    if (Below(path, folders.system32, rules, rest))
        return "($sys32 + " + Literal("\\" + rest) + ")";
    if (Below(path, productFolder, rules, rest))
        return "($app + " + Literal("\\" + rest) + ")";
    if (Below(path, folders.windows, rules, rest))
        return "($env:windir + " + Literal("\\" + rest) + ")";
    return Literal(path);
}

std::string ReadFolder(UINT(WINAPI* get)(char*, UINT))
{
    char buffer[kFolderSize];
    const UINT n = get(buffer, sizeof buffer);
    return n == 0 || n >= sizeof buffer ? std::string() : std::string(buffer, n);
}

CDetectionScript Refused(std::string why)
{
    CDetectionScript script;
    script.why = std::move(why);
    return script;
}

} // namespace

CScriptFolders ThisMachinesFolders()
{
    CScriptFolders folders;
    folders.windows = ReadFolder(GetWindowsDirectoryA);
    const vt::CFsRedirection redirection = vt::ReadFsRedirection();
    folders.system32 = redirection.active ? redirection.wow64Dir : ReadFolder(GetSystemDirectoryA);
    return folders;
}

CDetectionScript WriteDetectionScript(const vt::CRunContext& context, const CCheckReport& report,
                                      const CScriptFolders& folders)
{
    if (!report.readable)
        return Refused("the control file cannot be read: " + report.error);
    const CUpdateFiles update = FilesOfTheUpdate(report);
    if (update.failing != nullptr)
        return Refused("[" + update.failing->section +
                       "] would fail here: a script cannot tell when it is in place");
    if (update.applying == 0)
        return Refused("no entry section applies to this machine: write the script on a machine "
                       "the update is for");

    const vt::CProductFolder& product = report.machine.productFolder;
    // In the spelling the plans' paths have, without a '\\' at its end.
    const std::string productFolder =
        product.status == vt::RegRead::Ok ? vt::NormalFolder(product.text, context.rules) : std::string();
    const std::string aboutFile = vt::LetterAboutFile(context.machineRoot, context.rules);
    const char letter = report.control.settings.letter;
    std::string tests;
    bool usesApp = false;
    for (const vt::CFilePlan* planned : update.files) {
        const vt::CFilePlan& file = *planned;
        if (file.hash.status != vt::HashStatus::Matches)
            return Refused(file.item + " has no hash in [Hashes] that its source matches: "
                           "Vtcheck --write-hashes writes them");
        std::string rest;
        usesApp = usesApp || (!Below(file.target, folders.system32, context.rules, rest) &&
                              Below(file.target, productFolder, context.rules, rest));
        const std::string where = PathExpression(file.target, folders, productFolder, context.rules);
        const std::string size = std::to_string(file.sourceSize);
        const std::string hash = "'" + vt::Sha256Hex(file.hash.expected) + "'";
        std::string about;
        size_t at = 0;
        // The letters go where the update's own file has the end of its Release.
        if (!aboutFile.empty() && vt::SameFile(file.target, aboutFile, context.rules) &&
            vt::ReadWholeFile(file.source.c_str(), vt::kAboutMaxSize, about) &&
            vt::ReleaseLetterPlace(about, at)) {
            tests += "    $inPlace = $inPlace -and (Test-AboutFile " + where + " " + size + " " + hash +
                     " " + std::to_string(at) + ")\r\n";
        } else {
            tests += "    $inPlace = $inPlace -and (Test-File " + where + " " + size + " " + hash + ")\r\n";
        }
    }

    const std::string& title = report.control.settings.title;
    CDetectionScript script;
    std::string& text = script.text;
    text = "# Detection rule of the update \"" + (title.empty() ? std::string("Update") : title) +
           "\", for the script rules of software-distribution tools.\r\n"
           "# Written by Vtcheck --detection-script from " + report.controlFile + ".\r\n"
           "# It prints one line when every file the update replaces has the size and\r\n"
           "# SHA-256 that the update's [Hashes] gives" +
           (letter != '\0' ? std::string(", and the build version carries its letter ") + letter
                           : std::string()) +
           ",\r\n# and nothing otherwise; it exits 0 either way. Files replaced at the restart\r\n"
           "# count once the restart has been made. The files are those of " + update.sections +
           ",\r\n# the entry sections that apply on the machine it was written on.\r\n\r\n";
    text += kPrologue;
    text += SystemPathFunction();
    if (letter != '\0') {
        char test[sizeof kLetterTest + 2 * 128];
        std::snprintf(test, sizeof test, kLetterTest, vt::kGen1BuildVersionKey, vt::kGen2BuildVersionKey);
        text += test;
    }
    text += "\r\n$inPlace = $true\r\ntry {\r\n";
    if (usesApp) {
        const std::string valueName =
            product.key == vt::kGen3CommonKey ? std::string(vt::kProgramFolderValue) : std::string();
        text += "    $app = Get-RegText " + Literal(product.key) + " " + Literal(valueName) + "\r\n"
                "    if (-not $app) { $inPlace = $false }\r\n"
                "    $app = ([string]$app).TrimEnd('\\')\r\n";
    }
    text += tests;
    if (letter != '\0') {
        text += "    $aboutFolder = Get-RegText " + Literal(vt::kGen3CommonKey) + " " +
                Literal(vt::kProgramFolderValue) + "\r\n"
                "    $about = if ($aboutFolder) { ([string]$aboutFolder).TrimEnd('\\') + '\\" +
                std::string(vt::kAboutFileName) + "' } else { '' }\r\n"
                "    $inPlace = $inPlace -and (Test-Letter " + Literal(std::string(1, letter)) +
                " $about)\r\n";
    }
    const std::string said = "The update is in place: " + (title.empty() ? report.controlFile : title);
    text += "} catch {\r\n    $inPlace = $false\r\n}\r\n"
            "if ($inPlace) { Write-Output " + Literal(said) + " }\r\nexit 0\r\n";
    script.written = true;
    return script;
}

} // namespace vtcheck
