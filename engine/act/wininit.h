// The [Rename] section of Wininit.ini, which the 95/98/Me family carries out
// at its next start: each line target=source moves source over target. Both
// are short (8.3) paths, since the lines are carried out before long names are.
#pragma once

#include <string>

#include "engine/run_context.h"
#include "platform/system_error.h"

namespace vt {

class CWininit {
public:
    explicit CWininit(const CRunContext& context);

    // The source the line for target names now; empty when there is none.
    std::string Source(const std::string& shortTarget) const;

    // Sets the line for target, in place of any earlier one. settle: pauses
    // around the write for the system's profile cache, as a restart-time
    // replacement has always had.
    // Fails with the system's code of the write; without a Windows folder, with
    // ERROR_PATH_NOT_FOUND.
    CSysResult SetRename(const std::string& shortTarget, const std::string& shortSource,
                         bool settle) const;

    // Removes the line for target. A file that was not there before the line
    // was set goes again once it holds nothing else, so that a replacement
    // made at once leaves nothing for the next start.
    bool Withdraw(const std::string& shortTarget, bool fileWasThere) const;

    bool Exists() const;

private:
    std::string m_file;  // empty: no Windows folder
    CCharRules m_rules;
};

} // namespace vt
