#include "common/control_file.h"
#include "engine/lists.h"
#include "engine/reasons.h"
#include "common/product_keys.h"
#include "engine/replacelib.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr DWORD kListSize = 259;
constexpr DWORD kRegTextSize = 259;
constexpr DWORD kDeviceNameSize = 32;
constexpr DWORD kDeviceMdlSize = 260;
constexpr DWORD kDevicePortSize = 32;

enum class ModelStyle {
    Mdl,   // model identifiers: the whole "MDL" value of a registered device
    Model, // model names: the beginning of a registered device's key name
};

// The default value of the first of two keys that opens; false when neither
// opens or the value cannot be read.
bool ReadFirstDefault(HKEY root, const char* first, const char* second, char* text, DWORD size)
{
    CRegKey key = OpenRegKey(root, first, KEY_READ);
    if (!key)
        key = OpenRegKey(root, second, KEY_READ);
    return key && ReadRegText(key.Get(), "", text, size);
}

bool AnyPrefixOf(const char* text, const CStringArray& items, const CCharRules& rules)
{
    for (const CString& item : items) {
        if (rules.StartsWithNoCase(text, item.c_str()))
            return true;
    }
    return false;
}

} // namespace

bool CReplaceLibApp::CheckDevice(const char* section, CString* why)
{
    char list[kListSize];
    bool portOk = true;
    CStringArray ports;
    if (ReadEntry(section, kKeyPort, "", list, sizeof list) != 0) {
        portOk = false;
        ports = SplitList(list, kNameItemSize, m_rules);
    }

    bool modelOk = true;
    ModelStyle style = ModelStyle::Mdl;
    CStringArray models;
    if (ReadEntry(section, kKeyMdl, "", list, sizeof list) != 0) {
        modelOk = false;
        models = SplitList(list, kNameItemSize, m_rules);
    } else if (ReadEntry(section, kKeyModel, "", list, sizeof list) != 0) {
        modelOk = false;
        style = ModelStyle::Model;
        models = SplitList(list, kNameItemSize, m_rules);
    }
    const CString modelKey = style == ModelStyle::Mdl ? "MDL" : "Model";

    if (m_nGeneration != 3) {
        bool legacyModelFound = false;
        CString legacyModel;
        if (!modelOk) {
            char installed[kRegTextSize];
            const bool mdl = style == ModelStyle::Mdl;
            legacyModelFound = ReadFirstDefault(m_hMachineRoot, mdl ? kGen1ModelNameKey : kGen1ModelKey,
                                                mdl ? kGen2ModelNameKey : kGen2ModelKey, installed,
                                                sizeof installed);
            if (legacyModelFound) {
                legacyModel = installed;
                modelOk = AnyPrefixOf(installed, models, m_rules);
            }
        }
        char portType[kRegTextSize] = "LPT";
        if (!portOk) {
            if (!ReadFirstDefault(m_hMachineRoot, kGen1PortTypeKey, kGen2PortTypeKey, portType,
                                  sizeof portType))
                CopyText(portType, sizeof portType, "LPT");  // what an unknown port is taken for
            for (const CString& item : ports) {
                // A parallel port is also listed as LPT; the alias works this way only.
                if (m_rules.EqualNoCase(item.c_str(), portType) ||
                    (m_rules.EqualNoCase(item.c_str(), "LPT") &&
                     m_rules.EqualNoCase(portType, "PARALLEL"))) {
                    portOk = true;
                    break;
                }
            }
        }
        if (legacyModelFound) {
            if (!modelOk)
                return Fail(why, "installed model " + Quote(legacyModel) + " begins with none of " +
                                     modelKey + " " + QuoteList(models));
            if (!portOk)
                return Fail(why, "port type " + Quote(portType) + " is none of Port " +
                                     QuoteList(ports));
            return true;
        }
    }
    if (modelOk && portOk)
        return true;

    // Registered devices; the two conditions may be met by different devices.
    CRegKey devices = OpenRegKey(m_hMachineRoot, kDevicesKey, KEY_READ);
    if (devices) {
        const DWORD count = CountRegSubkeys(devices.Get());
        for (DWORD i = 0; i < count && !(modelOk && portOk); ++i) {
            char name[kDeviceNameSize];
            if (!EnumRegSubkey(devices.Get(), i, name, sizeof name))
                continue;
            // A value that is missing or does not fit reads as the empty text, never
            // as what another device left behind.
            char mdl[kDeviceMdlSize] = {};
            char port[kDevicePortSize] = {};
            if (CRegKey device = OpenRegKey(devices.Get(), name, KEY_READ)) {
                ReadRegText(device.Get(), "MDL", mdl, sizeof mdl);
                ReadRegText(device.Get(), "Port", port, sizeof port);
            }
            if (!modelOk) {
                for (const CString& item : models) {
                    const bool match = style == ModelStyle::Mdl
                                           ? m_rules.EqualNoCase(mdl, item.c_str())
                                           : m_rules.StartsWithNoCase(name, item.c_str());
                    if (match) {
                        modelOk = true;
                        break;
                    }
                }
            }
            if (!portOk)
                portOk = AnyPrefixOf(port, ports, m_rules);
        }
    }
    if (!modelOk)
        return Fail(why, CString(devices ? "no registered device" : "no device registry") +
                             (style == ModelStyle::Mdl ? " with MDL equal to one of "
                                                       : " whose name begins with one of ") +
                             QuoteList(models));
    if (!portOk)
        return Fail(why, CString(devices ? "no registered device" : "no device registry") +
                             " with port beginning with one of " + QuoteList(ports));
    return true;
}

} // namespace vt
