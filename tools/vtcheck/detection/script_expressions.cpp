#include "tools/vtcheck/detection/script_expressions.h"

#include <cstdio>

#include "platform/fs_redirection.h"

namespace vtcheck {

namespace {

bool PlainAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

} // namespace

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

std::string CommentText(const std::string& text)
{
    std::string comment;
    for (unsigned char c : text)
        comment += c < 0x20 || c > 0x7e ? '?' : static_cast<char>(c);
    return comment;
}

bool Below(const std::string& path, const std::string& folder, const vt::CCharRules& rules,
           std::string& rest)
{
    if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != '\\' ||
        !rules.EqualNoCase(path.substr(0, folder.size()).c_str(), folder.c_str()))
        return false;
    rest = path.substr(folder.size() + 1);
    return true;
}

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

} // namespace vtcheck
