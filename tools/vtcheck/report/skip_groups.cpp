#include "tools/vtcheck/report/skip_groups.h"

namespace vtcheck {

bool GroupsSkipped(const CCheckReport& report, bool listAll)
{
    if (listAll)
        return false;
    size_t skipped = 0;
    for (size_t r = 0; r < report.sections.SkipReasons(); ++r)
        skipped += report.sections.SkipReasonCount(r);
    return skipped > kSkippedListedOneByOne;
}

std::vector<CSkipGroup> SkipGroups(const CCheckReport& report, size_t maxRanges)
{
    const vt::CSectionPlans& sections = report.sections;
    std::vector<CSkipGroup> groups(sections.SkipReasons());
    for (size_t r = 0; r < groups.size(); ++r) {
        groups[r].why = sections.SkipReasonText(r);
        groups[r].count = sections.SkipReasonCount(r);
    }
    // The last section each group has seen, to tell a run from a new one.
    std::vector<size_t> last(groups.size(), 0);
    for (size_t i = 0; i < sections.size(); ++i) {
        const size_t r = sections.SkipReasonOf(i);
        if (r == vt::CSectionPlans::npos)
            continue;
        CSkipGroup& group = groups[r];
        const size_t number = i + 1;
        if (group.rangeCount > 0 && last[r] + 1 == number) {
            if (group.rangeCount <= maxRanges)
                group.ranges.back().second = number;
        } else {
            ++group.rangeCount;
            if (group.rangeCount <= maxRanges)
                group.ranges.emplace_back(number, number);
        }
        last[r] = number;
    }
    return groups;
}

std::string RangesText(const CSkipGroup& group)
{
    std::string text;
    for (const CSectionRange& range : group.ranges) {
        if (!text.empty())
            text += ", ";
        text += "[" + std::to_string(range.first) + "]";
        if (range.second != range.first)
            text += (range.second == range.first + 1 ? ", [" : "-[") + std::to_string(range.second) + "]";
    }
    if (group.rangeCount > group.ranges.size())
        text += " and " + std::to_string(group.rangeCount - group.ranges.size()) + " more runs";
    return text;
}

} // namespace vtcheck
