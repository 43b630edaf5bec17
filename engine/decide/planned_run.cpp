#include "engine/decide/planned_run.h"

namespace vt {

CPlannedRun DecidePlans(CSectionPlans& plans, const CRunContext& context, const CHashList& list,
                        CSourceHashes& hashes, Room room, HashRead read)
{
    CPlannedRun run;
    run.sourcesPass = CheckSourcesBeforeCopy(plans, list, hashes, read);
    if (room == Room::Costed)
        run.volumes = CostRun(plans, context);
    run.decision = DecideRun(plans, run.sourcesPass, run.volumes, context.reboot);
    return run;
}

} // namespace vt
