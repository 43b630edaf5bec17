// What is wrong with the control file itself, whatever this machine is.
#pragma once

#include <vector>

#include "common/control_reader.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"
#include "tools/vtcheck/report/report.h"

namespace vtcheck {

// report must hold the control settings and the section plans already, made
// with control, context and machine.
std::vector<CWarning> FindWarnings(const vt::CControlReader& control,
                                   const vt::CRunContext& context,
                                   const vt::CMachineFacts& machine, const CCheckReport& report);

} // namespace vtcheck
