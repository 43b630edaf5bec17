#include "engine/machine/machine_facts.h"

namespace vt {

CMachineFacts ReadMachineFacts(HKEY machineRoot)
{
    CMachineFacts facts;
    facts.installed = ReadInstalledVersions(machineRoot);
    facts.appDirectory = ReadAppDirectory(machineRoot);
    facts.legacyModelName = ReadLegacyModel(machineRoot, true);
    facts.legacyModelKey = ReadLegacyModel(machineRoot, false);
    facts.legacyPortType = ReadLegacyPortType(machineRoot);
    facts.devicesKeyFound =
        VisitRegisteredDevices(machineRoot, [&facts](const CRegisteredDevice& device) {
            facts.devices.push_back(device);
            return true;
        });
    return facts;
}

} // namespace vt
