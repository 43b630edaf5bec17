// The three checks of an entry section: does it apply to this machine? Each is
// a function of the section, the run and the machine, and says why not.
#pragma once

#include <string>

#include "engine/control/entry_section.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

struct CCheckVerdict {
    bool passes = false;
    std::string why;     // the reason in words when it does not pass
    int generation = 0;  // the product generation the version check found (0: none)
};

// The three in their order, stopping at the first that fails.
CCheckVerdict CheckEntrySection(const CEntrySection& entry, const CRunContext& context,
                               const CMachineFacts& machine);

} // namespace vt
