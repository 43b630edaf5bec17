#include "engine/decide/section_plans.h"

#include <utility>

namespace vt {

CSectionPlans::CSectionPlans(std::vector<CSectionPlan> plans)
{
    for (CSectionPlan& plan : plans)
        Add(std::move(plan));
}

void CSectionPlans::Add(CSectionPlan plan)
{
    // Entry sections are [1], [2], ... in order, so a skipped one's name is
    // its place; a plan named otherwise is kept whole, and so is one with keys
    // nothing reads, which the record names below it.
    const bool byReason = plan.Outcome() == SectionOutcome::Skipped &&
                          plan.section == std::to_string(m_slots.size() + 1) &&
                          plan.entry.unknownKeys.empty() &&
                          m_reasonOrder.size() < kSkippedBit;
    if (!byReason) {
        m_slots.push_back(static_cast<uint32_t>(m_whole.size()));
        m_whole.push_back(std::move(plan));
        return;
    }
    auto found = m_reasons.find(plan.whySkipped);
    if (found == m_reasons.end()) {
        found = m_reasons.emplace(std::move(plan.whySkipped), CReason()).first;
        found->second.number = static_cast<uint32_t>(m_reasonOrder.size());
        m_reasonOrder.push_back(&*found);
    }
    ++found->second.count;
    m_slots.push_back(kSkippedBit | found->second.number);
}

size_t CSectionPlans::SkipReasonOf(size_t i) const
{
    const uint32_t slot = m_slots[i];
    return (slot & kSkippedBit) != 0 ? static_cast<size_t>(slot & ~kSkippedBit) : npos;
}

const CSectionPlan* CSectionPlans::Whole(size_t i) const
{
    const uint32_t slot = m_slots[i];
    return (slot & kSkippedBit) != 0 ? nullptr : &m_whole[slot];
}

CSectionPlan* CSectionPlans::Whole(size_t i)
{
    const uint32_t slot = m_slots[i];
    return (slot & kSkippedBit) != 0 ? nullptr : &m_whole[slot];
}

std::string CSectionPlans::Name(size_t i) const
{
    const CSectionPlan* whole = Whole(i);
    return whole != nullptr ? whole->section : std::to_string(i + 1);
}

CSectionPlan CSectionPlans::At(size_t i) const
{
    if (const CSectionPlan* whole = Whole(i))
        return *whole;
    CSectionPlan plan;
    plan.section = std::to_string(i + 1);
    plan.entry.name = plan.section;
    plan.applies = false;
    plan.whySkipped = SkipReasonText(SkipReasonOf(i));
    return plan;
}

} // namespace vt
