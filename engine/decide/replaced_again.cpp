#include "engine/decide/replaced_again.h"

#include <string>
#include <unordered_map>

#include "common/quote.h"
#include "platform/file_set.h"

namespace vt {

std::vector<std::vector<size_t>> SameTargetFiles(const std::vector<const CFilePlan*>& files,
                                                 const CCharRules& rules)
{
    std::vector<std::string> targets;
    targets.reserve(files.size());
    for (const CFilePlan* file : files)
        targets.push_back(file->target);
    // Each target by the set's own entry for it, however it is spelled.
    const CFileSet set(targets, rules);
    std::unordered_map<const std::string*, size_t> group;
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].empty())
            continue;
        const auto found = group.emplace(set.Find(targets[i]), groups.size());
        if (found.second)
            groups.emplace_back();
        groups[found.first->second].push_back(i);
    }
    std::vector<std::vector<size_t>> same;
    for (std::vector<size_t>& named : groups) {
        if (named.size() > 1)
            same.push_back(std::move(named));
    }
    return same;
}

std::vector<std::vector<CTargetWrite>> SameTargets(const std::vector<const CSectionPlan*>& plans,
                                                   Writes which, const CCharRules& rules)
{
    std::vector<CTargetWrite> writes;
    std::vector<const CFilePlan*> files;
    for (size_t p = 0; p < plans.size(); ++p) {
        const CSectionPlan& plan = *plans[p];
        if (which == Writes::Tried && !plan.FilesWillBeTried())
            continue;
        for (size_t f = 0; f < plan.files.size(); ++f) {
            const CFilePlan& file = plan.files[f];
            if (file.target.empty() || (which == Writes::Tried && !file.WillBeTried()))
                continue;
            writes.push_back(CTargetWrite{p, f});
            files.push_back(&file);
        }
    }
    std::vector<std::vector<CTargetWrite>> same;
    for (const std::vector<size_t>& named : SameTargetFiles(files, rules)) {
        same.emplace_back();
        for (size_t i : named)
            same.back().push_back(writes[i]);
    }
    return same;
}

void MarkReplacedAgain(CSectionPlans& plans, const CCharRules& rules)
{
    std::vector<CSectionPlan*> whole;
    std::vector<const CSectionPlan*> given;
    for (size_t s = 0; s < plans.size(); ++s) {
        CSectionPlan* plan = plans.Whole(s);
        if (plan == nullptr)
            continue;
        for (CFilePlan& file : plan->files)
            file.replacedBy.clear();
        whole.push_back(plan);
        given.push_back(plan);
    }
    for (const std::vector<CTargetWrite>& written : SameTargets(given, Writes::Tried, rules)) {
        const CTargetWrite& last = written.back();
        const CSectionPlan& by = *whole[last.plan];
        const std::string text = "[" + by.section + "] " + Quote(by.files[last.file].item);
        for (size_t i = 0; i + 1 < written.size(); ++i)
            whole[written[i].plan]->files[written[i].file].replacedBy = text;
    }
}

} // namespace vt
