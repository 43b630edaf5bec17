#include "tools/vtcheck/detection/update_files.h"

namespace vtcheck {

CUpdateFiles FilesOfTheUpdate(const CCheckReport& report)
{
    CUpdateFiles update;
    for (size_t i = 0; i < report.sections.size(); ++i) {
        // A section kept by its reason alone is skipped.
        const vt::CSectionPlan* whole = report.sections.Whole(i);
        if (whole == nullptr || whole->Outcome() == vt::SectionOutcome::Skipped)
            continue;
        const vt::CSectionPlan& plan = *whole;
        if (plan.Outcome() == vt::SectionOutcome::Failed && update.failing == nullptr)
            update.failing = &plan;
        ++update.applying;
        update.sections += (update.sections.empty() ? "[" : ", [") + plan.section + "]";
        for (const vt::CFilePlan& file : plan.files) {
            if (file.replacedBy.empty())
                update.files.push_back(&file);
        }
    }
    return update;
}

} // namespace vtcheck
