#include "engine/control/unknown_keys.h"

#include <set>

#include "common/control_file.h"
#include "common/nearest_name.h"
#include "common/profile_lines.h"
#include "common/quote.h"
#include "engine/control/entry_section.h"

namespace vt {

std::vector<CUnknownKey> UnknownKeys(const CControlReader& control, const std::string& section,
                                     const std::vector<std::string>& known)
{
    std::set<std::wstring> knownFolded;
    for (const std::string& key : known)
        knownFolded.insert(profile::FoldedName(key.c_str()));
    std::vector<CUnknownKey> unknown;
    std::set<std::wstring> told;
    for (const auto& line : control.Lines(section)) {
        const std::string& key = line.first;
        if (key.empty() || key[0] == ';')
            continue;
        const std::wstring folded = profile::FoldedName(key.c_str());
        if (knownFolded.count(folded) != 0 || !told.insert(folded).second)
            continue;
        unknown.push_back(CUnknownKey{key, NearestName(key, known)});
    }
    return unknown;
}

std::vector<CUnknownKey> UnknownControlKeys(const CControlReader& control)
{
    return UnknownKeys(control, kControlSection,
                       std::vector<std::string>(std::begin(kControlKeys), std::end(kControlKeys)));
}

std::vector<CUnknownKey> UnknownReferencedKeys(const CControlReader& control,
                                               const std::string& section)
{
    return UnknownKeys(control, section, DestinationKeys(ReadDestinationSpec(control, section)));
}

std::string UnknownKeyText(const CUnknownKey& unknown)
{
    return "key " + Quote(unknown.key) + " is read by nothing" +
           (unknown.nearest.empty() ? std::string()
                                    : " (did you mean " + Quote(unknown.nearest) + "?)");
}

} // namespace vt
