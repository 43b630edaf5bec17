// The attached device as the product registered it. The device check and a
// description of the machine both read it through these, so they cannot differ.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vt {

// A default value read from the first of a generation-1 and a generation-2 key
// that opens; the other key is not tried when that value cannot be read.
struct CLegacyValue {
    bool found = false;
    std::string key;    // the key that opened, below the machine root; empty when neither did
    std::string value;
};

// The legacy model: the ModelName key (what MDL items are compared with) when
// byModelName, else the Model Key (what Model items are compared with).
CLegacyValue ReadLegacyModel(HKEY machineRoot, bool byModelName);
CLegacyValue ReadLegacyPortType(HKEY machineRoot);

struct CRegisteredDevice {
    std::string name;  // the device's key name
    // Values that are missing or do not fit read as the empty text.
    std::string mdl;
    std::string port;
};

// Calls visit with each registered device in the registry's order until it
// returns false. Names that do not fit are passed over. False when the devices
// key does not open.
bool VisitRegisteredDevices(HKEY machineRoot,
                            const std::function<bool(const CRegisteredDevice&)>& visit);

} // namespace vt
