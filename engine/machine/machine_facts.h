// What the checks and the destination read of this machine's registry, read once
// per run: the run itself never writes these keys.
#pragma once

#include <windows.h>

#include <vector>

#include "engine/machine/device_registry.h"
#include "engine/machine/installed_product.h"

namespace vt {

struct CMachineFacts {
    CInstalledVersions installed;
    CProductFolder appDirectory;
    CLegacyValue legacyModelName;  // compared with MDL items (generations 1 and 2)
    CLegacyValue legacyModelKey;   // compared with Model items (generations 1 and 2)
    CLegacyValue legacyPortType;
    bool devicesKeyFound = false;
    std::vector<CRegisteredDevice> devices;  // in the registry's order
};

CMachineFacts ReadMachineFacts(HKEY machineRoot);

} // namespace vt
