// What a file will be once the next restart has done the work pending for it:
// a file that an earlier run staged for the restart is, for anyone asking what
// the machine will hold, already the staging copy's bytes.
#pragma once

#include <string>
#include <vector>

#include "engine/restart/pending_work.h"
#include "platform/file_set.h"
#include "platform/mbcs.h"

namespace vt {

struct CFileAfterRestart {
    bool present = true;
    // The file whose bytes it will hold: the path asked about itself when no
    // pending work names it.
    std::string from;
};

class CAfterRestart {
public:
    CAfterRestart(const CPendingWork& pending, const CCharRules& rules);

    // The moves are taken in their order: a move onto path gives it the
    // source's bytes, a move or delete of path takes it away. A file moved onto
    // path is read as it is now, before any move.
    CFileAfterRestart Of(const std::string& path) const;

private:
    // Every path a move names, each spelling found once by any other.
    CFileSet m_named;
    // Each move's source and target in the set's own spelling; the target is
    // empty for a delete.
    std::vector<CPendingMovePair> m_moves;
};

} // namespace vt
