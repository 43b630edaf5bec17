// Deciding an entry section before anything is done: the checks, then for a
// section that applies its destination and a plan for each file.
#pragma once

#include <memory>
#include <string>

#include "common/control_reader.h"
#include "engine/control/entry_section.h"
#include "engine/decide/disk_view.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/plan.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

CSectionPlan PlanSection(const CEntrySection& entry, const CControlReader& control,
                         const CRunContext& context, const CMachineFacts& machine);

// The work pending for the next restart, as the files' plans see it: read
// again for each section the run decides, since the run's own copies add to it.
CPendingRestart ReadPendingRestart(const CRunContext& context);

// The destination and the files, as they are when the section applies; a
// diagnosis plans sections that do not apply here this way too.
void PlanActions(CSectionPlan& plan, const CControlReader& control, const CRunContext& context,
                 const CMachineFacts& machine);
// The same with the pending work read once, and the disk as it is now, for the
// many sections of a caller that changes nothing between them.
void PlanActions(CSectionPlan& plan, const CControlReader& control, const CRunContext& context,
                 const CMachineFacts& machine, const CPendingRestart& restart,
                 const std::shared_ptr<CDiskNow>& now);

} // namespace vt
