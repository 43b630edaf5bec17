// The destination folder of an entry section: a path with macros, or a folder
// read from the registry, following references to other entry sections.
#pragma once

#include <string>

#include "common/control_reader.h"
#include "engine/control/entry_section.h"
#include "engine/decide/destination_trace.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

struct CDestination {
    bool found = false;
    // At most 258 characters; empty for a method other than "registry" or "path"
    // (the root of the current drive).
    std::string folder;
    CDestinationTrace trace;  // how it was found, or why not
};

CDestination GetDestination(const CDestinationSpec& spec, const CControlReader& control,
                            const CRunContext& context, const CMachineFacts& machine);

} // namespace vt
