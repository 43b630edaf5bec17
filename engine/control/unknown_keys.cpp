#include "engine/control/unknown_keys.h"

#include "common/control_file.h"
#include "common/nearest_name.h"
#include "common/profile_lines.h"
#include "common/quote.h"
#include "engine/control/entry_section.h"
#include "platform/mbcs.h"

namespace vt {

namespace {

// Whether the profile functions take a and b for one key name. Two names of
// ASCII alone compare by their bytes, letters folded, as in Unicode; any other
// is turned into Unicode as they turn it (a trail byte is never a letter).
bool SameKey(const std::string& a, const std::string& b)
{
    // No byte of ASCII is a lead byte in any code page.
    if (IsAscii(a) && IsAscii(b))
        return CCharRules().EqualNoCase(a.c_str(), b.c_str());
    return profile::FoldedName(a.c_str()) == profile::FoldedName(b.c_str());
}

bool AmongKeys(const std::string& key, const std::vector<std::string>& keys)
{
    for (const std::string& known : keys) {
        if (SameKey(key, known))
            return true;
    }
    return false;
}

} // namespace

std::vector<CUnknownKey> UnknownKeys(const CControlReader& control, const std::string& section,
                                     const std::vector<std::string>& known)
{
    std::vector<CUnknownKey> unknown;
    std::vector<std::string> told;
    for (const std::string& key : control.KeyNames(section)) {
        if (key.empty() || key[0] == ';' || AmongKeys(key, known) || AmongKeys(key, told))
            continue;
        told.push_back(key);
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
