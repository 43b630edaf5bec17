// The work the system does at its next start, from both lists it keeps: the
// delayed moves of the NT family (PendingFileRenameOperations and its second
// value) and the [Rename] lines of Wininit.ini. Read here for the sweep, the
// plans and Vtcheck; withdrawn here when the sweep finds a copy gone.
#pragma once

#include <string>
#include <vector>

#include "engine/run_context.h"

namespace vt {

// One move or delete the system will carry out at its next start.
struct CPendingMovePair {
    std::string source;
    std::string target;  // empty: the source is deleted
    // A [Rename] line of Wininit.ini (short paths, key = target), not a move of
    // PendingFileRenameOperations.
    bool wininit = false;
};

// The files the system will move or delete at its next start: the delayed
// moves of the NT family and the [Rename] lines of Wininit.ini.
struct CPendingWork {
    // Each move or delete, in the order the restart carries them out.
    std::vector<CPendingMovePair> moves;
    // Empty when every list was read whole; otherwise the list that was not, in
    // words.
    std::string unreadable;

    // The files the work moves or deletes, in its order.
    std::vector<std::string> Sources() const;
};

// Both lists as this machine has them. The delayed moves, on the NT family
// (which alone carries them out), are read as stored
// and named by their paths in the code page's ANSI form (a character the code
// page lacks spelled as the system's ANSI functions spell it, so that such a
// path is still work the restart does, though never a file of this updater's);
// a pair the value's bytes end inside still counts. Wininit.ini is read whole,
// past the 32 KiB at which the profile functions of 95, 98 and Me cut a section.
CPendingWork ReadPendingWork(const CRunContext& context);

// Takes the restart work listed out of the lists the restart reads: the
// delayed moves among it out of PendingFileRenameOperations (every other entry
// byte for byte as it was, the value gone when nothing is left), its Wininit.ini
// lines out of [Rename] (only a line whose key and value are the pair's). False
// when a list that holds some of it cannot be written.
[[nodiscard]] bool WithdrawRestartWork(const std::vector<CPendingMovePair>& work, const CRunContext& context);

} // namespace vt
