#include "engine/machine/machine_description.h"

#include "common/wincode.h"

namespace vt {

CMachineDescription DescribeMachine(const CRunContext& context, const CMachineFacts& facts)
{
    CMachineDescription machine;
    machine.winVer = context.winVer;
    if (const char* name = WindowsVersionName(context.winVer))
        machine.winName = name;
    machine.ntPlatform = context.ntPlatform;
    machine.installed = facts.installed;
    machine.compared = GetComparedVersion(facts.installed, facts.appDirectory, context.rules);
    machine.productFolder = facts.appDirectory;
    machine.legacyModelName = facts.legacyModelName;
    machine.legacyModelKey = facts.legacyModelKey;
    machine.legacyPortType = facts.legacyPortType;
    machine.devicesKeyFound = facts.devicesKeyFound;
    machine.devices = facts.devices;
    return machine;
}

} // namespace vt
