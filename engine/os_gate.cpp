#include <string>

#include "common/control_file.h"
#include "common/wincode.h"
#include "engine/lists.h"
#include "engine/os_match.h"
#include "engine/reasons.h"
#include "engine/replacelib.h"

namespace vt {

namespace {

constexpr DWORD kListSize = 259;

} // namespace

bool OsItemMatches(const char* item, int winVer, const CCharRules& rules)
{
    if (rules.EqualNoCase(item, "ALL"))
        return true;
    const char* name = WindowsVersionName(winVer);
    return name != nullptr && rules.EqualNoCase(item, name);
}

bool CReplaceLibApp::ReadOsItems(const char* section, CStringArray& items) const
{
    items.clear();
    char list[kListSize];
    if (ReadEntry(section, kKeyOs, "ALL", list, sizeof list) == 0)
        return false;
    items = SplitList(list, kOsItemSize, m_rules);
    return true;
}

bool CReplaceLibApp::CheckOs(const char* section, CString* why)
{
    CStringArray items;
    if (!ReadOsItems(section, items))
        return Fail(why, "OS is present but empty: it names no system");
    for (const CString& item : items) {
        if (OsItemMatches(item.c_str(), m_nWinVer, m_rules))
            return true;
    }
    const char* name = WindowsVersionName(m_nWinVer);
    const CString system = name != nullptr ? CString(name) : CString("a system only ALL names");
    return Fail(why, "OS list " + QuoteList(items) + " does not name this system (" + system +
                         ", code " + std::to_string(m_nWinVer) + ")");
}

} // namespace vt
