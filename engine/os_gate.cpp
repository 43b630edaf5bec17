#include <string>

#include "common/control_file.h"
#include "common/wincode.h"
#include "engine/lists.h"
#include "engine/reasons.h"
#include "engine/replacelib.h"

namespace vt {

bool CReplaceLibApp::CheckOs(const char* section, CString* why)
{
    char list[259];
    if (ReadEntry(section, kKeyOs, "ALL", list, sizeof list) == 0)
        return Fail(why, "OS is present but empty: it names no system");
    const char* name = WindowsVersionName(m_nWinVer);
    const CStringArray items = SplitList(list, kOsItemSize, m_rules);
    for (const CString& item : items) {
        if (m_rules.EqualNoCase(item.c_str(), "ALL"))
            return true;
        if (name != nullptr && m_rules.EqualNoCase(item.c_str(), name))
            return true;
    }
    const CString system = name != nullptr ? CString(name) : CString("a system only ALL names");
    return Fail(why, "OS list " + QuoteList(items) + " does not name this system (" + system +
                         ", code " + std::to_string(m_nWinVer) + ")");
}

} // namespace vt
