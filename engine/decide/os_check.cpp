#include "engine/decide/os_check.h"

#include <string>

#include "common/quote.h"
#include "common/wincode.h"
#include "engine/decide/os_match.h"

namespace vt {

CCheckVerdict CheckOs(const CEntrySection& entry, const CRunContext& context)
{
    CCheckVerdict verdict;
    if (!entry.os.present) {
        verdict.why = "OS is present but empty: it names no system";
        return verdict;
    }
    for (const std::string& item : entry.os.items) {
        if (OsItemMatches(item.c_str(), context.winVer, context.rules)) {
            verdict.passes = true;
            return verdict;
        }
    }
    const char* name = WindowsVersionName(context.winVer);
    const std::string system = name != nullptr ? name : "a system only ALL names";
    verdict.why = "OS list " + QuoteList(entry.os.items) + " does not name this system (" +
                  system + ", code " + std::to_string(context.winVer) + ")";
    return verdict;
}

} // namespace vt
