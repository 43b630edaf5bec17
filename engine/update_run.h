// One call of the library's export, read top-down: the run context, then every
// entry section read and decided, then carried out all or nothing, then the tally.
#pragma once

#include <string>

#include "common/control_reader.h"
#include "engine/decide/plan.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/section_result.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"
#include "engine/run_tally.h"

namespace vt {

// The library as the program loads it: one object, not re-entrant. Between
// calls it keeps only the folder a bare control-file name is looked for in.
class CUpdateLibrary {
public:
    // The folder of the process's program is where a bare name is first looked for.
    explicit CUpdateLibrary(CRunEnvironment environment = CRunEnvironment());

    // Applies the entry sections of controlFile (a full path, or a bare name).
    // Writes the restart flag through restartOut unless it is null. Returns an
    // UpdateResult. title is the caption of the progress window, shown when the
    // run takes more than a moment.
    int SetUpdateFiles(const char* controlFile, const char* title, int* restartOut);

    const std::string& ControlDir() const { return m_controlDir; }

private:
    CRunEnvironment m_environment;
    std::string m_controlDir;
};

} // namespace vt
