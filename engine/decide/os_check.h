// The OS check of an entry section.
#pragma once

#include "engine/control/entry_section.h"
#include "engine/decide/checks.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

// OS: an item names this system, or is ALL.
CCheckVerdict CheckOs(const CEntrySection& entry, const CRunContext& context);

} // namespace vt
