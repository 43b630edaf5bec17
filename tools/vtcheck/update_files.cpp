/*
 * Gathers the files the update would write, each target once, from the section plans that are
 * whole and not skipped. It notes the first failing section, counts and names the sections on the
 * way, then keeps the last plan for a target. The result points at the report's plans, so the
 * report must outlive it.
 */
#include "tools/vtcheck/update_files.h"

#include <unordered_map>

#include "platform/file_set.h"

namespace vtcheck {

CUpdateFiles FilesOfTheUpdate(const CCheckReport& report, const vt::CCharRules& rules)
{
    CUpdateFiles update;
    std::vector<const vt::CFilePlan*> all;
    for (size_t i = 0; i < report.sections.size(); ++i) {
        // A section kept by its reason alone is skipped.
        const vt::CSectionPlan* whole = report.sections.Whole(i);
        if (whole == nullptr || whole->Outcome() == vt::SectionOutcome::Skipped)
            continue;
        const vt::CSectionPlan& plan = *whole;
        const vt::SectionOutcome outcome = plan.Outcome();
        if (outcome == vt::SectionOutcome::Failed && update.failing == nullptr)
            update.failing = &plan;
        ++update.applying;
        update.sections += (update.sections.empty() ? "[" : ", [") + plan.section + "]";
        for (const vt::CFilePlan& file : plan.files)
            all.push_back(&file);
    }
    std::vector<std::string> targets;
    for (const vt::CFilePlan* file : all)
        targets.push_back(file->target);
    const vt::CFileSet set(targets, rules);
    std::unordered_map<std::string, size_t> last;
    // Later indexes overwrite earlier ones: targets A, B, A give A 2 and B 1, so B and then the
    // second A are kept.
    for (size_t i = 0; i < all.size(); ++i)
        last[*set.Find(all[i]->target)] = i;
    for (size_t i = 0; i < all.size(); ++i) {
        if (last[*set.Find(all[i]->target)] == i)
            update.files.push_back(all[i]);
    }
    return update;
}

} // namespace vtcheck
