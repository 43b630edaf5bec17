#include "common/control_file.h"
#include "engine/lists.h"
#include "engine/reasons.h"
#include "engine/device_registry.h"
#include "engine/replacelib.h"

namespace vt {

namespace {

constexpr DWORD kListSize = 259;

enum class ModelStyle {
    Mdl,   // model identifiers: the whole "MDL" value of a registered device
    Model, // model names: the beginning of a registered device's key name
};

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
            const CLegacyValue installed = ReadLegacyModel(m_hMachineRoot, style == ModelStyle::Mdl);
            legacyModelFound = installed.found;
            if (legacyModelFound) {
                legacyModel = installed.value;
                modelOk = AnyPrefixOf(legacyModel.c_str(), models, m_rules);
            }
        }
        CString portType = "LPT";
        if (!portOk) {
            const CLegacyValue type = ReadLegacyPortType(m_hMachineRoot);
            // What an unknown port is taken for.
            portType = type.found ? type.value : CString("LPT");
            for (const CString& item : ports) {
                // A parallel port is also listed as LPT; the alias works this way only.
                if (m_rules.EqualNoCase(item.c_str(), portType.c_str()) ||
                    (m_rules.EqualNoCase(item.c_str(), "LPT") &&
                     m_rules.EqualNoCase(portType.c_str(), "PARALLEL"))) {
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
    const bool devices =
        VisitRegisteredDevices(m_hMachineRoot, [&](const CRegisteredDevice& device) {
            if (!modelOk) {
                for (const CString& item : models) {
                    const bool match =
                        style == ModelStyle::Mdl
                            ? m_rules.EqualNoCase(device.mdl.c_str(), item.c_str())
                            : m_rules.StartsWithNoCase(device.name.c_str(), item.c_str());
                    if (match) {
                        modelOk = true;
                        break;
                    }
                }
            }
            if (!portOk)
                portOk = AnyPrefixOf(device.port.c_str(), ports, m_rules);
            return !(modelOk && portOk);
        });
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
