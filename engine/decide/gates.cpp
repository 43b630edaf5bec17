#include "engine/decide/gates.h"

#include "engine/decide/device_gate.h"
#include "engine/decide/os_gate.h"
#include "engine/decide/version_gate.h"

namespace vt {

CGateVerdict CheckEntrySection(const CEntrySection& entry, const CRunContext& context,
                               const CMachineFacts& machine)
{
    CGateVerdict os = CheckOs(entry, context);
    if (!os.fits)
        return os;
    CGateVerdict version = CheckAvailableVersion(entry, context, machine);
    if (!version.fits)
        return version;
    CGateVerdict device = CheckDevice(entry, context, machine, version.generation);
    device.generation = version.generation;
    return device;
}

} // namespace vt
