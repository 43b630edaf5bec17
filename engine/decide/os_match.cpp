#include "engine/decide/os_match.h"

#include "common/wincode.h"

namespace vt {

bool OsItemMatches(const char* item, int winVer, const CCharRules& rules)
{
    if (rules.EqualNoCase(item, "ALL"))
        return true;
    const char* name = WindowsVersionName(winVer);
    return name != nullptr && rules.EqualNoCase(item, name);
}

bool OsItemNamesSystem(const char* item, const CCharRules& rules)
{
    // Every code the classification gives, so that the names are WindowsVersionName's
    // alone; the systems after XP are named by ALL alone.
    for (int code = kWinUnknown; code < 2 * kWinNtFamily; ++code) {
        if (OsItemMatches(item, code, rules))
            return true;
    }
    return false;
}

} // namespace vt
