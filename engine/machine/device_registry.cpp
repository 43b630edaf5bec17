#include "engine/machine/device_registry.h"

#include "common/product_keys.h"
#include "platform/registry.h"

namespace vt {

namespace {

constexpr DWORD kRegTextSize = 259;
constexpr DWORD kDeviceNameSize = 32;
constexpr DWORD kDeviceMdlSize = 260;
constexpr DWORD kDevicePortSize = 32;

CLegacyValue ReadFirstDefault(HKEY root, const char* first, const char* second)
{
    CLegacyValue result;
    CFirstRegKey key = OpenFirstRegKey(root, {first, second}, KEY_READ);
    if (!key.key)
        return result;
    result.key = key.subkey;
    char text[kRegTextSize];
    result.found = ReadRegText(key.key.Get(), "", text, sizeof text) == RegRead::Ok;
    if (result.found)
        result.value = text;
    return result;
}

} // namespace

CLegacyValue ReadLegacyModel(HKEY machineRoot, bool byModelName)
{
    return byModelName ? ReadFirstDefault(machineRoot, kGen1ModelNameKey, kGen2ModelNameKey)
                       : ReadFirstDefault(machineRoot, kGen1ModelKey, kGen2ModelKey);
}

CLegacyValue ReadLegacyPortType(HKEY machineRoot)
{
    return ReadFirstDefault(machineRoot, kGen1PortTypeKey, kGen2PortTypeKey);
}

bool VisitRegisteredDevices(HKEY machineRoot,
                            const std::function<bool(const CRegisteredDevice&)>& visit)
{
    CRegKey devices = OpenRegKey(machineRoot, kDevicesKey, KEY_READ);
    if (!devices)
        return false;
    const DWORD count = CountRegSubkeys(devices.Get());
    for (DWORD i = 0; i < count; ++i) {
        char name[kDeviceNameSize];
        if (!EnumRegSubkey(devices.Get(), i, name, sizeof name))
            continue;
        // A value that is missing or does not fit reads as the empty text, never
        // as what another device left behind.
        char mdl[kDeviceMdlSize] = {};
        char port[kDevicePortSize] = {};
        if (CRegKey device = OpenRegKey(devices.Get(), name, KEY_READ)) {
            ReadRegText(device.Get(), "MDL", mdl, sizeof mdl);    // empty unless Ok
            ReadRegText(device.Get(), "Port", port, sizeof port);
        }
        if (!visit(CRegisteredDevice{name, mdl, port}))
            break;
    }
    return true;
}

} // namespace vt
