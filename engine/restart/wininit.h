// The [Rename] section of Wininit.ini, which the 95/98/Me family carries out
// at its next start: each line target=source moves source over target, or
// deletes source when the target is NUL. Both are short (8.3) paths, since the
// lines are carried out before long names are.
//
// It is read two ways, each for what it can see. The profile functions go
// through the system's cache, where this updater's own lines are written and
// which may not be on the disk yet: a line is read, set and withdrawn through
// them (CWininit). But on 95, 98 and Me they cut a section at 32 KiB, so
// whoever must know every line of the file (the sweep, the plans, Vtcheck)
// reads the file whole (ReadWininitRenames).
#pragma once

#include <string>
#include <vector>

#include "engine/restart/pending_work.h"
#include "engine/run_context.h"
#include "platform/mbcs.h"
#include "platform/system_error.h"

namespace vt {

// Wininit.ini in the Windows folder; empty when there is none.
std::string WininitFile(const CRunContext& context);

// The lines of every [Rename] section of a Wininit.ini's text (whatever the
// case of its name), in order, each a move of its value onto its key, or a
// delete when the key is NUL.
std::vector<CPendingMovePair> ParseWininitRenames(const std::string& text,
                                                  const CCharRules& rules);

// Adds the [Rename] lines of this machine's Wininit.ini to moves; nothing when
// the file is not there. False when it is there but cannot be read whole.
bool ReadWininitRenames(const CRunContext& context, std::vector<CPendingMovePair>& moves);

class CWininit {
public:
    explicit CWininit(const CRunContext& context);
    ~CWininit();
    CWininit(const CWininit&) = delete;
    CWininit& operator=(const CWininit&) = delete;

    // The source the line for target names now; empty when there is none.
    std::string Source(const std::string& shortTarget) const;

    // Sets the line for target, in place of any earlier one. settle: the
    // system's profile cache is given time to settle around the changes, as a
    // restart-time replacement has always had: a flush and a pause before the
    // first such write of this object, and a pause, a flush and a pause after
    // the last (FinishChanges), so a section pays them once, not once a file.
    // Fails with the system's code of the write; without a Windows folder, with
    // ERROR_PATH_NOT_FOUND.
    CSysResult SetRename(const std::string& shortTarget, const std::string& shortSource,
                         bool settle);

    // The pauses after the last settled change; nothing when there was none.
    // The destructor calls it too, for an owner that did not.
    void FinishChanges();

    // Removes the line for target. A file that was not there before the line
    // was set goes again once it holds nothing else, so that a replacement
    // made at once leaves nothing for the next start. Fails with the system's
    // code of the write; without a Windows folder, with ERROR_PATH_NOT_FOUND.
    CSysResult Withdraw(const std::string& shortTarget, bool fileWasThere) const;

    bool Exists() const;

private:
    void Pause() const;

    std::string m_file;  // empty: no Windows folder
    CCharRules m_rules;
    PauseFor m_pause;
    bool m_settling = false;  // a settled change made, its closing pauses not yet paid
};

} // namespace vt
