// A replacement made now must not be undone by a move of this updater's that
// an earlier run left for the restart, and two runs before one restart must
// leave one move a target: the delayed moves are read, spliced and written by
// engine/restart/, and the copies they moved are removed here.
#pragma once

#include <string>
#include <vector>

#include "engine/run_context.h"
#include "platform/file_set.h"
#include "platform/system_error.h"

namespace vt {

// The restart work earlier runs of this updater left for a section's targets:
// read once when the section starts, and changed only for a target that such a
// run left a move onto.
class CPendingMoves {
public:
    // The moves are read on the NT family only, which alone has them; the
    // staging list everywhere. Read before the run registers a move of its
    // own, so that each target is looked up among earlier runs' moves alone;
    // twice names the targets the run itself moves two of its copies onto (a
    // file replaced again), whose earlier move the last one takes out.
    CPendingMoves(const CRunContext& context, const std::vector<std::string>& twice);

    // target has just been replaced now, or a move of keep onto it has just been
    // registered for the restart: each other move of a staging copy of this
    // updater onto it leaves the value, and then the copy goes, so that the
    // restart neither puts the older file back nor moves two copies in turn.
    // Fails with the system's code when the value cannot be written (the move
    // then stays).
    CSysResult Supersede(const std::string& target, const std::string& keep = std::string());

    // A copy that a Wininit.ini line named before this run replaced the line:
    // nothing will use it any more. It goes only when the staging list claims
    // it, for the line may have been another installer's, naming its own file.
    void RemoveEarlierCopy(const std::string& path);

    // The copies removed since the last call, whose claims are spent.
    std::vector<std::string> TakeRemoved();

private:
    CCharRules m_rules;
    std::vector<std::string> m_oursListed;  // the staging list's claims
    CFileSet m_ours;                        // the same, to be searched
    std::vector<std::string> m_removed;  // copies removed, claims not yet withdrawn
    CFileSet m_targets;  // targets of pending moves of copies in it
};

} // namespace vt
