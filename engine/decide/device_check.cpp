#include "engine/decide/device_check.h"

#include <string>

#include "common/quote.h"

namespace vt {

namespace {

enum class ModelStyle {
    Mdl,   // model identifiers: the whole "MDL" value of a registered device
    Model, // model names: the beginning of a registered device's key name
};

bool AnyPrefixOf(const std::string& text, const std::vector<std::string>& items,
                 const CCharRules& rules)
{
    for (const std::string& item : items) {
        if (rules.StartsWithNoCase(text.c_str(), item.c_str()))
            return true;
    }
    return false;
}

CCheckVerdict Fits()
{
    CCheckVerdict verdict;
    verdict.passes = true;
    return verdict;
}

CCheckVerdict Fails(std::string why)
{
    CCheckVerdict verdict;
    verdict.why = std::move(why);
    return verdict;
}

} // namespace

CCheckVerdict CheckDevice(const CEntrySection& entry, const CRunContext& context,
                         const CMachineFacts& machine, int generation)
{
    const CCharRules& rules = context.rules;
    bool portOk = !entry.port.present;
    const std::vector<std::string>& ports = entry.port.items;

    // MDL takes precedence over Model.
    const ModelStyle style = entry.mdl.present ? ModelStyle::Mdl : ModelStyle::Model;
    const CListValue& modelList = style == ModelStyle::Mdl ? entry.mdl : entry.model;
    bool modelOk = !modelList.present;
    const std::vector<std::string>& models = modelList.items;
    const std::string modelKey = style == ModelStyle::Mdl ? "MDL" : "Model";

    if (generation != 3) {
        bool legacyModelFound = false;
        std::string legacyModel;
        if (!modelOk) {
            const CLegacyValue& installed =
                style == ModelStyle::Mdl ? machine.legacyModelName : machine.legacyModelKey;
            legacyModelFound = installed.found;
            if (legacyModelFound) {
                legacyModel = installed.value;
                modelOk = AnyPrefixOf(legacyModel, models, rules);
            }
        }
        std::string portType = "LPT";
        if (!portOk) {
            const CLegacyValue& type = machine.legacyPortType;
            // What an unknown port is taken for.
            portType = type.found ? type.value : std::string("LPT");
            for (const std::string& item : ports) {
                // A parallel port is also listed as LPT; the alias works this way only.
                if (rules.EqualNoCase(item.c_str(), portType.c_str()) ||
                    (rules.EqualNoCase(item.c_str(), "LPT") &&
                     rules.EqualNoCase(portType.c_str(), "PARALLEL"))) {
                    portOk = true;
                    break;
                }
            }
        }
        if (legacyModelFound) {
            if (!modelOk)
                return Fails("installed model " + Quote(legacyModel) + " begins with none of " +
                             modelKey + " " + QuoteList(models));
            if (!portOk)
                return Fails("port type " + Quote(portType) + " is none of Port " +
                             QuoteList(ports));
            return Fits();
        }
    }
    if (modelOk && portOk)
        return Fits();

    // Registered devices; the two conditions may be met by different devices.
    for (const CRegisteredDevice& device : machine.devices) {
        if (!modelOk) {
            for (const std::string& item : models) {
                const bool match = style == ModelStyle::Mdl
                                       ? rules.EqualNoCase(device.mdl.c_str(), item.c_str())
                                       : rules.StartsWithNoCase(device.name.c_str(), item.c_str());
                if (match) {
                    modelOk = true;
                    break;
                }
            }
        }
        if (!portOk)
            portOk = AnyPrefixOf(device.port, ports, rules);
        if (modelOk && portOk)
            return Fits();
    }
    const std::string none =
        machine.devicesKeyFound ? "no registered device" : "no device registry";
    if (!modelOk)
        return Fails(none +
                     (style == ModelStyle::Mdl ? " with MDL equal to one of "
                                               : " whose name begins with one of ") +
                     QuoteList(models));
    return Fails(none + " with port beginning with one of " + QuoteList(ports));
}

} // namespace vt
