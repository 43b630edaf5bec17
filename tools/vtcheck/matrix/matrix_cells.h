// One cell of the matrix: the run's own plans of the sections that apply on a
// machine described in memory, and what the run decides on them.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/control/entry_section.h"
#include "engine/control/hash_list.h"
#include "engine/decide/shared_checks.h"
#include "engine/decide/source_hashes.h"
#include "engine/run_context.h"
#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

struct CCellMachine {
    const CMachineKind& kind;
    const CProductState& state;
    size_t product = 0;  // the state's number among the checks' products
};

// applying: the sections (by index) that apply there or fail unread, in order.
// hashes reads each source once for every cell.
CMatrixCell PlanCell(const CCellMachine& machine, const std::vector<size_t>& applying,
                     const std::vector<vt::CEntrySection>& entries,
                     const vt::CSharedChecks& checks, const vt::CRunContext& context,
                     const vt::CHashList& list, vt::CSourceHashes& hashes);

} // namespace vtcheck
