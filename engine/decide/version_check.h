// The AvailableVer check of an entry section.
#pragma once

#include "engine/control/entry_section.h"
#include "engine/decide/checks.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

// AvailableVer: an item matches the installed product's version.
CCheckVerdict CheckAvailableVersion(const CEntrySection& entry, const CRunContext& context,
                                   const CMachineFacts& machine);

} // namespace vt
