#include "engine/decide/space_cost.h"

namespace vt {

namespace {

ULONGLONG InClusters(DWORD size, DWORD cluster)
{
    if (cluster == 0)
        return size;
    // Even an empty file takes its directory entry, but no cluster.
    return (static_cast<ULONGLONG>(size) + cluster - 1) / cluster * cluster;
}

} // namespace

ULONGLONG CopiesNeed(const CFilePlan& file, DWORD cluster)
{
    ULONGLONG need = InClusters(file.sourceSize, cluster);
    if (!file.keptAs.empty())
        need += InClusters(file.targetSize, cluster);
    return need;
}

std::vector<CVolumeCost> CostRun(const CSectionPlans& plans, const CRunContext& context)
{
    std::vector<CVolumeCost> volumes;
    for (size_t s = 0; s < plans.size(); ++s) {
        // A section kept by its reason alone is skipped: it copies nothing.
        if (plans.Whole(s) == nullptr)
            continue;
        const CSectionPlan& plan = *plans.Whole(s);
        bool copies = false;
        for (const CFilePlan& file : plan.files)
            copies = copies || file.WillBeTried();
        if (!plan.FilesWillBeTried() || !copies)
            continue;
        // Every file of a section lands in one folder, beside its target.
        const std::string root = VolumeRoot(plan.landingFolder);
        size_t at = 0;
        while (at < volumes.size() &&
               !context.rules.EqualNoCase(volumes[at].root.c_str(), root.c_str()))
            ++at;
        if (at == volumes.size()) {
            volumes.emplace_back();
            volumes.back().root = root;
            volumes.back().spaceRead =
                ReadVolumeSpace(root, volumes.back().space, &volumes.back().error);
        }
        for (const CFilePlan& file : plan.files) {
            if (!file.WillBeTried())
                continue;
            CVolumeCost* volume = &volumes[at];
            volume->needed += CopiesNeed(file, volume->space.clusterBytes);
            ++volume->copies;
        }
    }
    return volumes;
}

} // namespace vt
