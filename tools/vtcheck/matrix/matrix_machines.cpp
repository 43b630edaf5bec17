/*
 * Describes in memory the machines the matrix plans for, so no real registry or system folder is
 * read. MachineKinds gives the rows, DescribedRedirection the folders of a row, and
 * DescribeProduct turns a column into the registry facts of such a machine. Rows and columns are
 * independent: the folders depend on the kind of Windows alone, the facts on the product state
 * alone.
 */
#include "tools/vtcheck/matrix/matrix_machines.h"

#include "common/product_keys.h"
#include "common/wincode.h"

namespace vtcheck {

const char kDescribedProductFolder[] = "C:\\Program Files\\Vantrel";

// A kind's fields are id, label, about, winVer, ntPlatform and wow64, in that order. With
// wow64Apart the last two rows share kWinUnknown, so the id and the wow64 flag tell them apart.
std::vector<CMachineKind> MachineKinds(bool wow64Apart)
{
    // Code 16 (NT before 4.0) and 0 on the NT platform are one kind to every
    // check: only ALL names them, and they rename as NT does.
    std::vector<CMachineKind> kinds = {
        {"95", "95", "Windows 95 (OS name 95)", vt::kWin95, false, false},
        {"98", "98", "Windows 98 (OS name 98)", vt::kWin98, false, false},
        {"me", "Me", "Windows Me (OS name ME)", vt::kWinMe, false, false},
        {"nt4", "NT 4.0", "Windows NT 4.0 (OS name NT)", vt::kWinNt4, true, false},
        {"2k", "2000", "Windows 2000 (OS name 2K)", vt::kWin2000, true, false},
        {"xp", "XP", "Windows XP (OS name XP)", vt::kWinXp, true, false},
    };
    // Without the split one row stands for 32- and 64-bit systems together and has wow64 false, so
    // DescribedRedirection does not give it the 64-bit folders.
    if (wow64Apart) {
        kinds.push_back({"later", "2003-11 32-bit",
                         "Windows Server 2003, Vista, 7, 8, 10, 11, 32-bit (only ALL names them)",
                         vt::kWinUnknown, true, false});
        kinds.push_back({"later64", "2003-11 64-bit",
                         "64-bit Windows: XP x64, Server 2003, Vista ... 11 (only ALL names "
                         "them); the system folder maps to SysWOW64",
                         vt::kWinUnknown, true, true});
    } else {
        kinds.push_back({"later", "2003-11",
                         "Windows Server 2003, XP x64, Vista, 7, 8, 10, 11, 32- and 64-bit "
                         "(only ALL names them)",
                         vt::kWinUnknown, true, false});
    }
    return kinds;
}

vt::CFsRedirection DescribedWow64()
{
    vt::CFsRedirection redirection;
    redirection.active = true;
    redirection.windowsDir = "C:\\Windows";
    redirection.systemDir = "C:\\Windows\\System32";
    redirection.wow64Dir = "C:\\Windows\\SysWOW64";
    // Windows 7 and later: every folder left alone is left alone.
    redirection.major = 6;
    redirection.minor = 1;
    return redirection;
}

vt::CFsRedirection DescribedRedirection(const CMachineKind& kind)
{
    if (kind.wow64)
        return DescribedWow64();
    vt::CFsRedirection folders;
    // Where each system's own setup puts them.
    const bool winnt = kind.winVer == vt::kWinNt4 || kind.winVer == vt::kWin2000;
    folders.windowsDir = winnt ? "C:\\WINNT" : "C:\\WINDOWS";
    // 2000 gives C:\WINNT\system32, XP gives C:\WINDOWS\system32 and 98 gives C:\WINDOWS\SYSTEM.
    folders.systemDir = folders.windowsDir + (kind.ntPlatform ? "\\system32" : "\\SYSTEM");
    return folders;
}

// For 64-bit Windows this is System32, the name before redirection, not SysWOW64.
std::string DescribedSystemFolder(const CMachineKind& kind)
{
    return DescribedRedirection(kind).systemDir;
}

vt::CMachineFacts DescribeProduct(const CProductState& state)
{
    vt::CMachineFacts facts;
    // Without a product the facts stay as they were made, with nothing filled in.
    if (state.generation == 0)
        return facts;
    vt::CInstalledVersions& installed = facts.installed;
    installed.generation = state.generation;
    facts.appDirectory.status = vt::RegRead::Ok;
    facts.appDirectory.text = kDescribedProductFolder;
    // Generation 3 carries the version in describedRelease, with a placeholder in versions;
    // generations 1 and 2 carry it in versions itself.
    if (state.generation == 3) {
        installed.key = vt::kGen3InstallVersionsKey;
        installed.versions.push_back("installed");  // one version: its name is not compared
        installed.describedRelease = state.version;
    } else {
        installed.key = state.generation == 1 ? vt::kGen1VersionKey : vt::kGen2VersionKey;
        installed.versions.push_back(state.version);
    }
    if (!state.HasDevice())
        return facts;
    if (state.generation == 3) {
        // One registered device with that model on that port.
        vt::CRegisteredDevice device;
        // With the Model style the model is the device's name and mdl stays empty; with Mdl the
        // name is a placeholder and the model goes into mdl.
        device.name = state.modelStyle == ModelStyle::Model ? state.model : std::string("device");
        device.mdl = state.modelStyle == ModelStyle::Mdl ? state.model : std::string();
        device.port = state.port;
        facts.devicesKeyFound = true;
        facts.devices.push_back(device);
        return facts;
    }
    // Generations 1 and 2 keep the model and the port type in their own keys.
    const bool first = state.generation == 1;
    if (state.modelStyle == ModelStyle::Mdl)
        facts.legacyModelName = {true, first ? vt::kGen1ModelNameKey : vt::kGen2ModelNameKey,
                                 state.model};
    if (state.modelStyle == ModelStyle::Model)
        facts.legacyModelKey = {true, first ? vt::kGen1ModelKey : vt::kGen2ModelKey, state.model};
    // A port the column does not name leaves the fact untouched instead of filling it with an
    // empty value.
    if (!state.port.empty())
        facts.legacyPortType = {true, first ? vt::kGen1PortTypeKey : vt::kGen2PortTypeKey,
                                state.port};
    return facts;
}

} // namespace vtcheck
