#include "engine/control/entry_section.h"

#include <iterator>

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

namespace {

// The lists of an entry section, each read by its key, in the order they are read.
struct CListKey {
    const char* key;
    const char* defaultValue;
    size_t size;
    size_t itemSize;
    CListValue CEntrySection::*value;
};
const CListKey kListKeys[] = {
    {kKeyOs, "ALL", kListSize, kOsItemSize, &CEntrySection::os},
    {kKeyAvailableVer, "", kListSize, kVersionItemSize, &CEntrySection::availableVer},
    {kKeyPort, "", kListSize, kNameItemSize, &CEntrySection::port},
    {kKeyMdl, "", kListSize, kNameItemSize, &CEntrySection::mdl},
    {kKeyModel, "", kListSize, kNameItemSize, &CEntrySection::model},
    {kKeyFile, "", kFileListSize, kNameItemSize, &CEntrySection::file},
};

} // namespace

std::vector<std::string> DestinationKeys(const CDestinationSpec& spec)
{
    std::vector<std::string> keys{kKeyMethod};
    if (!spec.method.empty())
        keys.push_back(spec.method);
    return keys;
}

std::vector<std::string> EntrySectionKeys(const CDestinationSpec& spec)
{
    std::vector<std::string> keys = DestinationKeys(spec);
    keys.reserve(keys.size() + std::size(kListKeys));
    for (const CListKey& list : kListKeys)
        keys.push_back(list.key);
    return keys;
}

CEntrySection ReadEntrySection(const CControlReader& control, const std::string& section,
                               const CCharRules& rules)
{
    CEntrySection entry;
    entry.name = section;
    entry.destination = ReadDestinationSpec(control, section);
    for (const CListKey& list : kListKeys)
        entry.*list.value = ReadList(control, section, list.key, list.defaultValue, list.size,
                                     list.itemSize, rules);
    entry.unknownKeys = UnknownKeys(control, section, EntrySectionKeys(entry.destination));
    return entry;
}

} // namespace vt
