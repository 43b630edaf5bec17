// This machine as the library reads it, with what the checks derive from it:
// what Vtcheck shows and the run record keeps.
#pragma once

#include <string>
#include <vector>

#include "engine/machine/device_registry.h"
#include "engine/machine/installed_product.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

struct CMachineDescription {
    int winVer = 0;
    std::string winName;  // "95", "98", "ME", "NT", "2K", "XP", or empty when the code has no name
    bool ntPlatform = false;
    CInstalledVersions installed;
    CComparedVersion compared;  // empty unless exactly one version is installed
    CProductFolder productFolder;
    CLegacyValue legacyModelName;  // compared with MDL items (generations 1 and 2)
    CLegacyValue legacyModelKey;   // compared with Model items (generations 1 and 2)
    CLegacyValue legacyPortType;
    bool devicesKeyFound = false;
    std::vector<CRegisteredDevice> devices;
};

// The facts every check of an entry section reads, with the version code and
// platform of the run.
CMachineDescription DescribeMachine(const CRunContext& context, const CMachineFacts& facts);

} // namespace vt
