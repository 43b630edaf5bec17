/*
 * Turns one section of the control file into plain values. Each key goes through the reader with a
 * default and a buffer size, so nothing here fails: an absent key gives its default, and a cut
 * value is only marked in fits. The lists share one path that reads, then splits.
 */
#include "engine/control/entry_section.h"

#include "common/control_file.h"
#include "common/lists.h"

namespace vt {

namespace {

CListValue ReadList(const CControlReader& control, const std::string& section, const char* key,
                    const char* defaultValue, size_t size, size_t itemSize,
                    const CCharRules& rules)
{
    CListValue list;
    CControlValue value = control.Read(section, key, defaultValue, size);
    // Tested before the text is moved out of value below.
    list.present = !value.text.empty();
    list.fits = value.fits;
    list.text = std::move(value.text);
    // A cut text is split all the same, so its last item may be a fragment; fits tells.
    list.items = SplitList(list.text.c_str(), itemSize, rules);
    return list;
}

} // namespace

CDestinationSpec ReadDestinationSpec(const CControlReader& control, const std::string& section)
{
    CDestinationSpec spec;
    spec.section = section;
    const CControlValue method = control.Read(section, kKeyMethod, "", kMethodSize);
    spec.method = method.text;
    spec.fits = method.fits;
    if (spec.method.empty())
        return spec;
    // The method's text is itself the next key: Method=Dir with Dir=C:\App gives the location
    // C:\App.
    const CControlValue location = control.Read(section, spec.method.c_str(), "", kLocationSize);
    spec.location = location.text;
    spec.locationFound = !location.text.empty();
    // A cut method name is still looked up, but fits stays false even when the location is whole.
    spec.fits = spec.fits && location.fits;
    return spec;
}

CEntrySection ReadEntrySection(const CControlReader& control, const std::string& section,
                               const CCharRules& rules)
{
    CEntrySection entry;
    entry.name = section;
    entry.destination = ReadDestinationSpec(control, section);
    entry.os = ReadList(control, section, kKeyOs, "ALL", kListSize, kOsItemSize, rules);
    entry.availableVer =
        ReadList(control, section, kKeyAvailableVer, "", kListSize, kVersionItemSize, rules);
    entry.port = ReadList(control, section, kKeyPort, "", kListSize, kNameItemSize, rules);
    entry.mdl = ReadList(control, section, kKeyMdl, "", kListSize, kNameItemSize, rules);
    entry.model = ReadList(control, section, kKeyModel, "", kListSize, kNameItemSize, rules);
    entry.file = ReadList(control, section, kKeyFile, "", kFileListSize, kNameItemSize, rules);
    return entry;
}

} // namespace vt
