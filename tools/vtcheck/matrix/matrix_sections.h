// The entry sections of the matrix, each read once: what can be known of one
// on any machine, before a cell decides whether it applies there.
#pragma once

#include <string>

#include "engine/control/entry_section.h"
#include "engine/decide/plan.h"
#include "engine/run_context.h"
#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

// Its destination and files as far as they are known without the machine's
// files: the problems the run's plan meets first, and a key for each target.
CMatrixSection DescribeSection(const vt::CEntrySection& entry, const vt::CRunContext& context);

// Where the section's files land on 64-bit Windows when that is not the folder
// its destination names; empty when it is, or when only the machine can tell.
std::string LandsUnderWow64(const CMatrixSection& section, const vt::CRunContext& context);

// Why the section fails wherever it applies; empty when nothing known here says so.
std::string FirstProblem(const CMatrixSection& section);

// What the run's own plan of the section holds, as far as it is known here.
vt::CSectionPlan KnownPlan(const CMatrixSection& section);

} // namespace vtcheck
