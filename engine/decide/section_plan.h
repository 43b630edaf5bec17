// Deciding an entry section before anything is done: the checks, then for a
// section that fits its destination and a plan for each file.
#pragma once

#include <string>

#include "engine/control/control_reader.h"
#include "engine/decide/disk_view.h"
#include "engine/control/entry_section.h"
#include "engine/machine/machine_facts.h"
#include "engine/decide/plan.h"
#include "engine/run_context.h"

namespace vt {

CSectionPlan PlanSection(const CEntrySection& entry, const CControlReader& control,
                         const CRunContext& context, const CMachineFacts& machine);

// The destination and the files, as they are when the section applies; a
// diagnosis plans sections that do not apply here this way too.
void PlanActions(CSectionPlan& plan, const CControlReader& control, const CRunContext& context,
                 const CMachineFacts& machine);

// One item of the File list into destination. disk holds what the items planned
// before it will have done, and receives what this one will do.
CFilePlan PlanFile(const std::string& item, const std::string& destination,
                   const CRunContext& context, CDiskView& disk);

// The first of folder\0_base ... folder\1023_base that is free; false when none
// is, or the name would be longer than 259 characters.
bool GetStagingName(const std::string& folder, const std::string& base, CDiskView& disk,
                    std::string& name);

} // namespace vt
