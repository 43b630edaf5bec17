// The device check of an entry section: Port, MDL and Model.
#pragma once

#include "engine/control/entry_section.h"
#include "engine/decide/checks.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

// Port, MDL and Model: the attached device, as the product of that generation registers it.
CCheckVerdict CheckDevice(const CEntrySection& entry, const CRunContext& context,
                         const CMachineFacts& machine, int generation);

} // namespace vt
