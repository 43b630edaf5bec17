// The files this updater makes beside targets (staging copies, old files set
// aside), listed in a file in the Windows folder. A later run removes those that
// no restart will use any more, and never a file the list does not name: a
// product may ship a file called 0_help.txt.
#pragma once

#include <string>
#include <vector>

#include "engine/run_context.h"
#include "platform/system_error.h"

namespace vt {

class CStagingList {
public:
    explicit CStagingList(const CRunContext& context);

    // Lists paths before the files are made, so that a run stopped between the
    // two leaves a line for a file that is not there (which the next sweep
    // drops), never a file that is not listed. A list that cannot be written
    // (no Windows folder, a full disk, no right to write) fails with the
    // system's code, and the files are then not made at all.
    CSysResult Add(const std::vector<std::string>& paths) const;

    std::vector<std::string> Read() const;

    // Keeps only paths; an empty list removes the file.
    bool Rewrite(const std::vector<std::string>& paths) const;

    const std::string& File() const { return m_file; }

private:
    std::string m_file;  // empty: no Windows folder, nothing can be listed
};

// The files the system will move or delete at its next start: the sources of
// the delayed moves of the NT family and of the [Rename] lines of Wininit.ini.
std::vector<std::string> PendingRestartSources(const CRunContext& context);

// Removes every listed file that no restart will use, and drops from the
// list the files that are gone; those waiting for a restart, and those that
// cannot be removed now (in use), stay listed.
void SweepStagingLeftovers(const CRunContext& context);

} // namespace vt
