#include "tools/vtcheck/machine.h"

#include "common/wincode.h"

namespace vtcheck {

namespace {

constexpr int kFolderSize = 260;

} // namespace

CMachineReport DescribeMachine(const vt::CReplaceLibApp& lib)
{
    CMachineReport machine;
    machine.winVer = lib.m_nWinVer;
    if (const char* name = vt::WindowsVersionName(lib.m_nWinVer))
        machine.winName = name;
    machine.ntPlatform = lib.m_bNtPlatform;

    const HKEY root = lib.m_hMachineRoot;
    machine.installed = vt::ReadInstalledVersions(root);
    machine.compared = lib.GetComparedVersion(machine.installed);
    // The size the checks give it, so that a folder they cannot use shows as none.
    char folder[kFolderSize];
    machine.productFolderLength = lib.GetAppDirectory(folder, kFolderSize - 1);
    machine.productFolder = folder;

    machine.legacyModelName = vt::ReadLegacyModel(root, true);
    machine.legacyModelKey = vt::ReadLegacyModel(root, false);
    machine.legacyPortType = vt::ReadLegacyPortType(root);
    machine.devicesKeyFound =
        vt::VisitRegisteredDevices(root, [&machine](const vt::CRegisteredDevice& device) {
            machine.devices.push_back(device);
            return true;
        });
    return machine;
}

} // namespace vtcheck
