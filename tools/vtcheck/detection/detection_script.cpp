/*
 * Turns a finished report into the text of a PowerShell script, or into a reason why none can be
 * written. A loop over the update's files collects their tests in one string, and finds out on the
 * way whether the script needs the product folder and which Release the update leaves. Only then
 * is the script put together: header, functions, facts check, file tests, the line it prints. The
 * loop has to come first, because the facts check is built with the Release it finds.
 */
#include "tools/vtcheck/detection/detection_script.h"

#include <windows.h>

#include <string>
#include <utility>

#include "common/about_file.h"
#include "common/about_release.h"
#include "common/product_keys.h"
#include "common/version_letter.h"
#include "engine/decide/plan.h"
#include "platform/files.h"
#include "platform/fs_redirection.h"
#include "platform/sha256.h"
#include "tools/vtcheck/detection/script_expressions.h"
#include "tools/vtcheck/detection/script_facts.h"
#include "tools/vtcheck/detection/script_functions.h"
#include "tools/vtcheck/detection/update_files.h"

namespace vtcheck {

namespace {

constexpr DWORD kFolderSize = MAX_PATH;

std::string ReadFolder(UINT(WINAPI* get)(char*, UINT))
{
    char buffer[kFolderSize];
    const UINT n = get(buffer, sizeof buffer);
    // Both functions return 0 on failure, the length without the terminator on success, and the
    // size they need when the buffer is too small. With 260 bytes, 259 is the longest result
    // taken; 260 or more gives an empty string.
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
    // Under WOW64, GetSystemDirectoryA still names System32, so an active redirection's own folder
    // is taken instead.
    folders.system32 = redirection.active ? redirection.wow64Dir : ReadFolder(GetSystemDirectoryA);
    folders.version = ThisWindowsRecord();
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

    // Unless the folder was read, productFolder stays empty; Below finds nothing in an empty
    // folder, so no path is then written with $app.
    const vt::CProductFolder& product = report.machine.productFolder;
    // In the spelling the plans' paths have, without a '\\' at its end.
    const std::string productFolder =
        product.status == vt::RegRead::Ok ? vt::NormalFolder(product.text, context.rules) : std::string();
    const std::string aboutFile = vt::LetterAboutFile(context.machineRoot, context.rules);
    const char letter = report.control.settings.letter;
    std::string tests;
    std::string aboutAfter;  // the Release the update's About file leaves
    bool usesApp = false;
    for (const vt::CFilePlan* planned : update.files) {
        const vt::CFilePlan& file = *planned;
        if (file.hash.status != vt::HashStatus::Matches)
            return Refused(file.item + " has no hash in [Hashes] that its source matches: "
                           "Vtcheck --write-hashes writes them");
        std::string rest;
        // PathExpression tries the system folder before the product folder, so a target below both
        // does not call for $app.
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
            // FactsOfThePlan gets this Release as a second accepted value, since the script also
            // runs after the update.
            aboutAfter = vt::ReleaseText(about);
            // PowerShell's -and stops at a false left side: after the first file that fails, the
            // later ones are not tested.
            tests += "    $inPlace = $inPlace -and (Test-AboutFile " + where + " " + size + " " + hash +
                     " " + std::to_string(at) + ")\r\n";
        } else {
            tests += "    $inPlace = $inPlace -and (Test-File " + where + " " + size + " " + hash + ")\r\n";
        }
    }

    const std::string& title = report.control.settings.title;
    CDetectionScript script;
    std::string& text = script.text;
    // A line break in the title would end the comment and make the rest of it script code;
    // CommentText turns it into '?'.
    text = "# Detection rule of the update \"" + CommentText(title.empty() ? std::string("Update") : title) +
           "\", for the script rules of software-distribution tools.\r\n"
           "# Written by Vtcheck --detection-script from " + CommentText(report.controlFile) + ".\r\n"
           "# It prints one line when every file the update replaces has the size and\r\n"
           "# SHA-256 that the update's [Hashes] gives" +
           (letter != '\0' ? std::string(", and the build version carries its letter ") + letter
                           : std::string()) +
           ",\r\n# and nothing otherwise; it exits 0 either way. Files replaced at the restart\r\n"
           "# count once the restart has been made. The files are those of " + update.sections +
           ",\r\n# the entry sections that apply on the machine it was written on. On a machine\r\n"
           "# where a value that plan rests on differs, it says so on standard error, prints\r\n"
           "# nothing and exits " + std::to_string(kFactsDifferExitCode) + ".\r\n\r\n";
    text += kScriptPrologue;
    text += SystemPathFunction();
    if (letter != '\0')
        text += LetterTestFunctions();
    // PowerShell defines a function when it reaches it, so these must stand before the facts check
    // that calls them.
    text += kFactFunctions;
    text += FactsCheck(FactsOfThePlan(context, report, folders.version, aboutAfter));
    text += "\r\n$inPlace = $true\r\ntry {\r\n";
    if (usesApp) {
        // Only the generation-3 key holds the folder in a named value; for the others the empty
        // name reads the key's default value, as in FactsOfThePlan.
        const std::string valueName =
            product.key == vt::kGen3CommonKey ? std::string(vt::kProgramFolderValue) : std::string();
        // The paths add their own '\\', so "C:\App\\" must become "C:\App" first. Without a folder
        // $inPlace is already false, and the file tests are skipped.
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
    // An error caught here counts as not in place: nothing is printed and the exit code is still
    // 0.
    text += "} catch {\r\n    $inPlace = $false\r\n}\r\n"
            "if ($inPlace) { Write-Output " + Literal(said) + " }\r\nexit 0\r\n";
    script.written = true;
    return script;
}

} // namespace vtcheck
