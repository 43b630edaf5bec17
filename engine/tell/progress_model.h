// What the progress display shows at each step of a run, from the plans alone:
// the bar runs over the bytes the plans will copy in all, known before the
// first copy.
#pragma once

#include <cstddef>
#include <string>

#include "engine/decide/plan.h"
#include "platform/progress_display.h"

namespace vt {

// The bytes a section's plan will copy: the source of each file that will be tried.
unsigned long long PlannedBytes(const CSectionPlan& plan);

class CProgressModel {
public:
    // A section decided before the first copy.
    void Planned(const CSectionPlan& plan) { m_total += PlannedBytes(plan); }
    // A section decided again, because an earlier one changed the disk.
    void Replanned(const CSectionPlan& before, const CSectionPlan& now);

    // Deciding a section.
    void Checking(const std::string& section);
    // File index of the section's plan is being replaced.
    void StartFile(const CSectionPlan& plan, size_t index);
    // That file's step is over, whatever became of it.
    void FileDone(const CFilePlan& file);

    const CProgressText& Text() const { return m_text; }
    unsigned long long Total() const { return m_total; }
    unsigned long long Done() const { return m_done; }

private:
    void SetPosition();

    unsigned long long m_total = 0;
    unsigned long long m_done = 0;
    CProgressText m_text;
};

} // namespace vt
