#include "engine/decide/checks.h"

#include "engine/decide/device_check.h"
#include "engine/decide/os_check.h"
#include "engine/decide/version_check.h"

namespace vt {

CCheckVerdict CheckEntrySection(const CEntrySection& entry, const CRunContext& context,
                               const CMachineFacts& machine)
{
    CCheckVerdict os = CheckOs(entry, context);
    if (!os.passes)
        return os;
    CCheckVerdict version = CheckAvailableVersion(entry, context, machine);
    if (!version.passes)
        return version;
    CCheckVerdict device = CheckDevice(entry, context, machine, version.generation);
    device.generation = version.generation;
    return device;
}

} // namespace vt
