// What a run's plans come to, decided the one way the run, Vtcheck and the
// matrix all decide it: every source checked against [Hashes], the room the
// copies need costed where it can be known, and the decision on all of it.
#pragma once

#include <vector>

#include "engine/control/hash_list.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/section_plans.h"
#include "engine/decide/source_hashes.h"
#include "engine/decide/space_cost.h"
#include "engine/run_context.h"

namespace vt {

// A machine described in memory has no volumes to ask: its room is unknown,
// and no run is stopped for want of it.
enum class Room { Costed, Unknown };

struct CPlannedRun {
    bool sourcesPass = true;  // every source the plans copy passed its check
    std::vector<CVolumeCost> volumes;  // empty when the room is unknown
    CRunDecision decision;
};

// The files' problems of a failed check go into plans; hashes reads each
// source at most once, however many runs it decides.
[[nodiscard]] CPlannedRun DecidePlans(CSectionPlans& plans, const CRunContext& context,
                                      const CHashList& list, CSourceHashes& hashes, Room room,
                                      HashRead read = HashRead::Sources);

} // namespace vt
