#include "common/control_file.h"
#include "common/wincode.h"
#include "engine/lists.h"
#include "engine/replacelib.h"

namespace vt {

bool CReplaceLibApp::CheckOs(const char* section)
{
    char list[259];
    if (ReadEntry(section, kKeyOs, "ALL", list, sizeof list) == 0)
        return false;  // present but empty: no system
    const char* name = WindowsVersionName(m_nWinVer);
    for (const CString& item : SplitList(list, kOsItemSize, m_rules)) {
        if (m_rules.EqualNoCase(item.c_str(), "ALL"))
            return true;
        if (name != nullptr && m_rules.EqualNoCase(item.c_str(), name))
            return true;
    }
    return false;
}

} // namespace vt
