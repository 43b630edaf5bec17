// Deciding an entry section before anything is done: the checks, then for a
// section that applies its destination and a plan for each file.
#pragma once

#include <string>

#include "common/control_reader.h"
#include "engine/control/entry_section.h"
#include "engine/decide/plan.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

// The first list of the section that was cut by its buffer, in words; empty when
// every value was read whole. Such a section fails wherever it runs.
std::string FindCutValue(const CEntrySection& entry);

CSectionPlan PlanSection(const CEntrySection& entry, const CControlReader& control,
                         const CRunContext& context, const CMachineFacts& machine);

// The destination and the files, as they are when the section applies; a
// diagnosis plans sections that do not apply here this way too.
void PlanActions(CSectionPlan& plan, const CControlReader& control, const CRunContext& context,
                 const CMachineFacts& machine);

} // namespace vt
