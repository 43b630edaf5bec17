// One item of an OS list against a Windows version code.
#pragma once

#include "platform/mbcs.h"

namespace vt {

// "ALL" names every system; the other names (see WindowsVersionName) each name
// their own. Case does not matter.
bool OsItemMatches(const char* item, int winVer, const CCharRules& rules);
// Whether item matches some kind of Windows: one that matches none is a
// section's value that holds of it on every machine, not a fact of one.
bool OsItemNamesSystem(const char* item, const CCharRules& rules);

} // namespace vt
