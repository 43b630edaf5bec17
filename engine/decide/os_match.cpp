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

} // namespace vt
