/*
 * Describes the values the plans rested on as short texts, and writes the part of the script that
 * makes the same texts on the running machine and compares them. FactsOfThePlan pairs each text,
 * made here from the report, with a PowerShell expression; the functions in kFactFunctions answer
 * those expressions, and FactsCheck writes one Test-Fact line for each pair. The comparison is
 * exact to the character, so the C++ and PowerShell sides must agree on every space, separator and
 * word: a format changed on one side has to change on the other.
 */
#include "tools/vtcheck/detection/script_facts.h"

#include <cstring>

#include "common/product_keys.h"
#include "engine/control/entry_section.h"
#include "engine/machine/installed_product.h"
#include "tools/vtcheck/detection/script_expressions.h"

namespace vtcheck {

namespace {

// The buffers the planner reads these values into (engine/machine/,
// common/product_folder.cpp): a longer value reads as none, here and there.
constexpr int kRegTextSize = 259;
constexpr int kFolderValueSize = 260;
// Get-ReleaseFact in the script cuts at the same 30; the two must stay equal.
constexpr size_t kReleaseChars = 30;

// A fact read from the first of keys that opens: the key, then its value (or
// the names of its subkeys, for a name of "\\").
std::string FirstKeyReader(const std::vector<const char*>& keys,
                           const std::vector<const char*>& names, int size)
{
    std::string k;
    std::string n;
    // names is read at the index of each key, so it needs an entry for every key. Two keys with
    // default values give: Get-FirstKeyFact 'HKLM' @('K1', 'K2') @('', '') 259.
    for (size_t i = 0; i < keys.size(); ++i) {
        k += (i == 0 ? "" : ", ") + Literal(keys[i]);
        n += (i == 0 ? "" : ", ") + Literal(names[i]);
    }
    return "Get-FirstKeyFact 'HKLM' @(" + k + ") @(" + n + ") " + std::to_string(size);
}

std::string KeyValue(const std::string& key, bool found, const std::string& value)
{
    // Get-FirstKeyFact builds the same three forms. A value that is there but empty gives "K =",
    // which differs from "K no value".
    return key.empty() ? "no key" : key + (found ? " =" + value : " no value");
}

std::string RootName(HKEY root, const vt::CRunContext& context)
{
    // The run's machine root is compared first and written as HKLM whatever handle it is. Any root
    // that is neither this nor the current user's becomes HKCR, as in the last line of
    // Get-RootPath.
    if (root == context.machineRoot)
        return "HKLM";
    return root == HKEY_CURRENT_USER ? "HKCU" : "HKCR";
}

// The version key and its version (generations 1 and 2), or its subkeys' names.
std::string InstalledFact(const vt::CInstalledVersions& installed)
{
    if (installed.generation != 3)
        return KeyValue(installed.key, installed.versions.size() == 1,
                        installed.versions.empty() ? std::string() : installed.versions[0]);
    // Subkey names are joined by '\\', which no registry key name can contain. Versions 1.0 and
    // 1.1 give "K subkeys =1.0\1.1"; the order counts too, since the list is compared as one text.
    std::string names = installed.key + " subkeys =";
    for (size_t i = 0; i < installed.versions.size(); ++i)
        names += (i == 0 ? "" : "\\") + installed.versions[i];
    return names;
}

bool AnyDeviceCondition(const vt::CRunContext& context)
{
    // Whether a section applies here is not asked: a device condition in any visited section
    // brings in the device facts. Without one they are left out, and a machine with other devices
    // still gets an answer.
    bool any = false;
    context.control.VisitEntrySections([&](const std::string& section) {
        const vt::CEntrySection entry = vt::ReadEntrySection(context.control, section, context.rules);
        any = any || entry.port.present || entry.mdl.present || entry.model.present;
    });
    return any;
}

void Add(std::vector<CScriptFact>& facts, std::string name, std::string reader, std::string written)
{
    // The parentheses make PowerShell run the reader and pass its result to Test-Fact as one
    // argument; without them its words would be taken as separate arguments.
    facts.push_back(CScriptFact{std::move(name), "(" + reader + ")", {std::move(written)}});
}

void AddDeviceFacts(std::vector<CScriptFact>& facts, const CMachineReport& machine)
{
    // The legacy values are compared only where the installed product is not of generation 3. Each
    // is the default value of the first of its two keys that opens, generation 1 before 2.
    if (machine.installed.generation != 3) {
        const auto legacy = [&](const char* name, const char* gen1, const char* gen2,
                                const vt::CLegacyValue& read) {
            Add(facts, name, FirstKeyReader({gen1, gen2}, {"", ""}, kRegTextSize),
                KeyValue(read.key, read.found, read.value));
        };
        legacy("the legacy model name", vt::kGen1ModelNameKey, vt::kGen2ModelNameKey,
               machine.legacyModelName);
        legacy("the legacy model key", vt::kGen1ModelKey, vt::kGen2ModelKey,
               machine.legacyModelKey);
        legacy("the legacy port type", vt::kGen1PortTypeKey, vt::kGen2PortTypeKey,
               machine.legacyPortType);
    }
    // One line for each device, with tabs between its fields: a device D with MDL M and no port
    // gives "=D\tM\t". A devices key without devices gives "=", which differs from "no key".
    std::string devices = "=";
    for (size_t i = 0; i < machine.devices.size(); ++i) {
        const vt::CRegisteredDevice& d = machine.devices[i];
        devices += (i == 0 ? "" : "\n") + d.name + "\t" + d.mdl + "\t" + d.port;
    }
    Add(facts, "the registered devices", "Get-DevicesFact 'HKLM' " + Literal(vt::kDevicesKey),
        machine.devicesKeyFound ? devices : std::string("no key"));
}

} // namespace

CWindowsRecord ThisWindowsRecord()
{
    OSVERSIONINFOA record;
    std::memset(&record, 0, sizeof record);
    // GetVersionExA fails unless the structure's size is set before the call. On failure the
    // record keeps its default values.
    record.dwOSVersionInfoSize = sizeof record;
    CWindowsRecord windows;
    if (GetVersionExA(&record))
        windows = CWindowsRecord{record.dwMajorVersion, record.dwMinorVersion, record.dwPlatformId};
    return windows;
}

std::string ReleaseFact(const std::string& release)
{
    // The cut comes before the letters are dropped, in the script as well. With 29 digits, then
    // "A1", the cut leaves the "A" at the end and it goes; in the other order it would stay.
    // "1.05ab" becomes "1.05", so a stamp added by an update does not make the machine look
    // different, and a Release of letters alone becomes empty.
    std::string fact = release.substr(0, kReleaseChars);
    while (!fact.empty() && ((fact.back() >= 'A' && fact.back() <= 'Z') ||
                             (fact.back() >= 'a' && fact.back() <= 'z')))
        fact.pop_back();
    return fact;
}

std::vector<CScriptFact> FactsOfThePlan(const vt::CRunContext& context, const CCheckReport& report,
                                        const CWindowsRecord& windows,
                                        const std::string& aboutAfter)
{
    std::vector<CScriptFact> facts;
    const CMachineReport& machine = report.machine;
    // Major, minor and platform as in "6.1 2", the form Get-WindowsFact returns.
    Add(facts, "the Windows version and platform", "Get-WindowsFact",
        std::to_string(windows.major) + "." + std::to_string(windows.minor) + " " +
            std::to_string(windows.platform));

    const vt::CInstalledVersions& installed = machine.installed;
    const bool subkeys = installed.generation == 3;
    // Generation 3 keeps its versions as subkey names, which the name "\\" asks for, so the size
    // is then the limit for a name and not for a value. On a machine of another generation the
    // size does not matter, because the key in the fact already differs.
    Add(facts, "the installed product's version key",
        FirstKeyReader({vt::kGen1VersionKey, vt::kGen2VersionKey, vt::kGen3InstallVersionsKey},
                       {"", "", "\\"}, subkeys ? static_cast<int>(MAX_PATH) : kRegTextSize),
        InstalledFact(installed));

    const vt::CProductFolder& folder = machine.productFolder;
    // The first key that opens decides, even when its value is missing: the fact is then that key
    // with "no value", and later keys are not tried.
    Add(facts, "the product folder",
        FirstKeyReader({vt::kGen1RootDirectoryKey, vt::kGen2RootDirectoryKey, vt::kGen3CommonKey},
                       {"", "", vt::kProgramFolderValue}, kFolderValueSize),
        KeyValue(folder.key, folder.status == vt::RegRead::Ok, folder.text));

    // The version a generation-3 product is compared by is its About file's.
    if (subkeys && installed.versions.size() == 1 && folder.status == vt::RegRead::Ok) {
        // The path can stand in the script as it is here, because the product folder's fact
        // already requires the same folder text.
        const vt::CAboutRelease about = vt::ReadAboutRelease(folder.text.c_str(), context.rules);
        if (!about.path.empty()) {
            Add(facts, "the About file's Release", "Get-ReleaseFact " + Literal(about.path),
                "=" + ReleaseFact(about.release));
            // Once the update has run, its own About file is in place and its Release may be
            // another one; both are then accepted. With letters dropped the two are often equal,
            // as 1.05 and 1.05a are, and one value is enough.
            if (!aboutAfter.empty() && ReleaseFact(aboutAfter) != ReleaseFact(about.release))
                facts.back().written.push_back("=" + ReleaseFact(aboutAfter));
        }
    }
    if (AnyDeviceCondition(context))
        AddDeviceFacts(facts, machine);

    // These are the reads CRecordedReads can keep. The buffer size goes along, so that a value too
    // long for the plan's buffer reads as "no value" in the script too.
    for (const CRegistryRead& read : report.planReads) {
        const std::string root = RootName(read.root, context);
        Add(facts, "the registry value " + root + "\\" + read.subkey + " '" + read.value + "'",
            "Get-RegFact '" + root + "' " + Literal(read.subkey) + " " + Literal(read.value) + " " +
                std::to_string(read.size),
            read.answer == vt::RegistryAnswer::NoKey     ? std::string("no key")
            : read.answer == vt::RegistryAnswer::NoValue ? std::string("no value")
                                                         : "=" + read.text);
    }
    return facts;
}

// Test-Fits counts bytes in the ANSI code page and wants fewer than the size, which leaves room
// for the terminator: 259 bytes fit 260, 260 do not. Values are read unexpanded, so a "%" name in
// them stays as stored. Test-Fact compares with Ordinal because PowerShell's -eq ignores case, and
// sets $script:differs because a plain assignment would stay inside the function. It does not stop
// the script, so one run reports every fact that differs.
const char kFactFunctions[] =
    "\r\n"
    "# The values the plan rests on, read as the updater reads them: a key and its\r\n"
    "# value ('=' and its text, or 'no value'), or 'no key'.\r\n"
    "function Get-RootPath([string]$Root, [string]$Key) {\r\n"
    "    if ($Root -eq 'HKLM') { return 'Registry::HKEY_LOCAL_MACHINE\\' + ($Key -replace '^Software\\\\', $software) }\r\n"
    "    if ($Root -eq 'HKCU') { return 'Registry::HKEY_CURRENT_USER\\' + $Key }\r\n"
    "    return 'Registry::HKEY_CLASSES_ROOT\\' + $Key\r\n"
    "}\r\n"
    "\r\n"
    "function Test-Fits([string]$Text, [int]$Size) { return [System.Text.Encoding]::Default.GetByteCount($Text) -lt $Size }\r\n"
    "\r\n"
    "function Get-ValueFact($Key, [string]$Name, [int]$Size) {\r\n"
    "    $v = $Key.GetValue($Name, $null, 'DoNotExpandEnvironmentNames')\r\n"
    "    if ($v -eq $null -or -not (Test-Fits ([string]$v) $Size)) { return 'no value' }\r\n"
    "    return '=' + [string]$v\r\n"
    "}\r\n"
    "\r\n"
    "function Get-RegFact([string]$Root, [string]$Key, [string]$Name, [int]$Size) {\r\n"
    "    $k = Get-Item -LiteralPath (Get-RootPath $Root $Key) -ErrorAction SilentlyContinue\r\n"
    "    if ($k -eq $null) { return 'no key' }\r\n"
    "    return Get-ValueFact $k $Name $Size\r\n"
    "}\r\n"
    "\r\n"
    "# The first of the keys that opens, and its value (for a name of '\\', the names\r\n"
    "# of its subkeys that fit, '\\' between them).\r\n"
    "function Get-FirstKeyFact([string]$Root, [string[]]$Keys, [string[]]$Names, [int]$Size) {\r\n"
    "    for ($i = 0; $i -lt $Keys.Length; $i++) {\r\n"
    "        $k = Get-Item -LiteralPath (Get-RootPath $Root $Keys[$i]) -ErrorAction SilentlyContinue\r\n"
    "        if ($k -eq $null) { continue }\r\n"
    "        if ($Names[$i] -eq '\\') {\r\n"
    "            return $Keys[$i] + ' subkeys =' + ((@($k.GetSubKeyNames()) | Where-Object { Test-Fits $_ $Size }) -join '\\')\r\n"
    "        }\r\n"
    "        return $Keys[$i] + ' ' + (Get-ValueFact $k $Names[$i] $Size)\r\n"
    "    }\r\n"
    "    return 'no key'\r\n"
    "}\r\n"
    "\r\n"
    "# Each device that fits: its name, MDL and Port (empty when missing or too long).\r\n"
    "function Get-DevicesFact([string]$Root, [string]$Key) {\r\n"
    "    $k = Get-Item -LiteralPath (Get-RootPath $Root $Key) -ErrorAction SilentlyContinue\r\n"
    "    if ($k -eq $null) { return 'no key' }\r\n"
    "    $lines = @()\r\n"
    "    foreach ($name in @($k.GetSubKeyNames())) {\r\n"
    "        if (-not (Test-Fits $name 32)) { continue }\r\n"
    "        $d = $k.OpenSubKey($name)\r\n"
    "        $mdl = ''; $port = ''\r\n"
    "        if ($d -ne $null) {\r\n"
    "            $mdl = (Get-ValueFact $d 'MDL' 260) -replace '^(no value|=)', ''\r\n"
    "            $port = (Get-ValueFact $d 'Port' 32) -replace '^(no value|=)', ''\r\n"
    "        }\r\n"
    "        $lines += $name + \"`t\" + $mdl + \"`t\" + $port\r\n"
    "    }\r\n"
    "    return '=' + ($lines -join \"`n\")\r\n"
    "}\r\n"
    "\r\n"
    "# The version record as the updater is told it: Windows 8.1 and later tell a\r\n"
    "# program that does not declare them that they are 6.2.\r\n"
    "function Get-WindowsFact {\r\n"
    "    $os = [Environment]::OSVersion\r\n"
    "    $v = $os.Version\r\n"
    "    $platform = if ([string]$os.Platform -eq 'Win32NT') { 2 } elseif ([string]$os.Platform -eq 'Win32Windows') { 1 } else { 0 }\r\n"
    "    if ($platform -eq 2 -and ($v.Major -gt 6 -or ($v.Major -eq 6 -and $v.Minor -gt 2))) { return '6.2 2' }\r\n"
    "    return [string]$v.Major + '.' + [string]$v.Minor + ' ' + [string]$platform\r\n"
    "}\r\n"
    "\r\n"
    "# The About file's Release: at most 30 characters, the letters of updates'\r\n"
    "# stamps at its end left aside.\r\n"
    "function Get-ReleaseFact([string]$Path) {\r\n"
    "    $r = if ([System.IO.File]::Exists($Path)) { Get-Release $Path } else { $null }\r\n"
    "    if ($r -eq $null) { $r = '' }\r\n"
    "    if ($r.Length -gt 30) { $r = $r.Substring(0, 30) }\r\n"
    "    return '=' + ($r -creplace '[A-Za-z]+$', '')\r\n"
    "}\r\n"
    "\r\n"
    "function Test-Fact([string]$Name, [string]$Here, [string[]]$Written) {\r\n"
    "    foreach ($w in $Written) { if ([string]::Equals($w, $Here, [StringComparison]::Ordinal)) { return } }\r\n"
    "    $script:differs = $true\r\n"
    "    [Console]::Error.WriteLine($Name + ': \"' + $Written[0] + '\" where the script was written, \"' + $Here + '\" here')\r\n"
    "}\r\n";

std::string FactsCheck(const std::vector<CScriptFact>& facts)
{
    const std::string code = std::to_string(kFactsDifferExitCode);
    std::string text = "\r\n# This machine must be of the kind the script was written on: else it gives\r\n"
                       "# no answer, nothing on standard output, exit code " + code + ".\r\n"
                       "$differs = $false\r\ntry {\r\n";
    // Several written values make one list, @('=1.05', '=1.06'), and Test-Fact accepts a match
    // with any of them. Names and values pass through Literal, so quotes and bytes outside ASCII
    // arrive unchanged.
    for (const CScriptFact& fact : facts) {
        std::string written;
        for (const std::string& value : fact.written)
            written += (written.empty() ? "" : ", ") + Literal(value);
        text += "    Test-Fact " + Literal(fact.name) + " " + fact.reader + " @(" + written + ")\r\n";
    }
    // Both ways out come before the file tests and write only to standard error. A reader that
    // throws ends the check at once; differences are gathered first, and the script exits after
    // the last fact.
    return text + "} catch {\r\n"
                  "    [Console]::Error.WriteLine('A value the plan rests on cannot be read here: ' + $_)\r\n"
                  "    exit " + code + "\r\n"
                  "}\r\n"
                  "if ($differs) {\r\n"
                  "    [Console]::Error.WriteLine('This machine is not of the kind the script was written on: "
                  "it gives no answer here. Use Vtcheck --detect, or the script written on a machine of this kind.')\r\n"
                  "    exit " + code + "\r\n"
                  "}\r\n";
}

} // namespace vtcheck
